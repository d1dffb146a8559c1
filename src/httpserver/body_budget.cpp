#include "httpserver/body_budget.h"

#include <utility>

namespace dz::httpserver::detail {

BodyBudget::Share::Share(Share&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

BodyBudget::Share& BodyBudget::Share::operator=(Share&& other) noexcept {
  if (this != &other) {
    if (budget_) budget_->Give(bytes_);
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

BodyBudget::Share::~Share() {
  if (budget_) budget_->Give(bytes_);
}

bool BodyBudget::Share::GrowTo(std::size_t bytes) {
  if (bytes <= bytes_) return true;
  if (!budget_ || !budget_->Take(bytes - bytes_)) return false;
  bytes_ = bytes;
  return true;
}

bool BodyBudget::Take(std::size_t bytes) {
  std::size_t used = used_.load();
  do {
    if (bytes > limit_ - used) return false;
  } while (!used_.compare_exchange_weak(used, used + bytes));
  return true;
}

void BodyBudget::Give(std::size_t bytes) { used_.fetch_sub(bytes); }

}  // namespace dz::httpserver::detail
