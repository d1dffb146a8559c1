#pragma once

// Internal to the HTTP server library: the memory that request bodies may take together.

#include <atomic>
#include <cstddef>

namespace dz::httpserver::detail {

// The memory that the bodies of the requests being read or answered may take together. Safe to
// use from several threads at once.
class BodyBudget {
 public:
  // The part of the budget that one body holds; given back when the share goes.
  class Share {
   public:
    // A share of no budget, holding nothing.
    Share() = default;
    // Takes over `other`'s bytes, leaving it empty.
    Share(Share&& other) noexcept;
    // Gives back what this share holds, then takes over `other`'s bytes.
    Share& operator=(Share&& other) noexcept;
    // Gives back what the share holds.
    ~Share();
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;

    // Grows the share to hold `bytes` in all; false, holding what it held, when the budget has no
    // room for them.
    bool GrowTo(std::size_t bytes);

   private:
    friend class BodyBudget;
    explicit Share(BodyBudget* budget) : budget_(budget) {}

    BodyBudget* budget_ = nullptr;
    std::size_t bytes_ = 0;
  };

  // A budget of `limit` bytes.
  explicit BodyBudget(std::size_t limit) : limit_(limit) {}
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  // An empty share of this budget; the budget must outlive it.
  Share Open() { return Share(this); }

 private:
  // Takes `bytes` when they fit under the limit.
  bool Take(std::size_t bytes);
  // Gives back `bytes` taken before.
  void Give(std::size_t bytes);

  const std::size_t limit_;
  std::atomic<std::size_t> used_{0};
};

}  // namespace dz::httpserver::detail
