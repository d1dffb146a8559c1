#pragma once

#include <utility>

namespace dz::recordio {

// An owning, nullable box for an optional record. It deep-copies on copy and
// accepts a type that is still incomplete where the box is declared, so a
// record may hold a reference to its own type (directly or through others).
template <class T>
class Ref {
 public:
  // An absent reference.
  Ref() = default;
  // An absent reference.
  Ref(std::nullptr_t) {}
  // A present reference holding `value`.
  explicit Ref(T value) : ptr_(new T(std::move(value))) {}
  // A deep copy of `other`.
  Ref(const Ref& other) : ptr_(other.ptr_ ? new T(*other.ptr_) : nullptr) {}
  // Takes over `other`, which becomes absent.
  Ref(Ref&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  // Deep-copies `other` into this reference.
  Ref& operator=(const Ref& other) {
    if (this != &other) Ref(other).swap(*this);
    return *this;
  }
  // Takes over `other`, which becomes absent.
  Ref& operator=(Ref&& other) noexcept {
    Ref(std::move(other)).swap(*this);
    return *this;
  }
  ~Ref() { delete ptr_; }

  // Whether a value is present.
  bool has_value() const { return ptr_ != nullptr; }
  // Whether a value is present.
  explicit operator bool() const { return ptr_ != nullptr; }
  // The held value; only valid when present.
  T& operator*() { return *ptr_; }
  // The held value (read-only); only valid when present.
  const T& operator*() const { return *ptr_; }
  // The held value; only valid when present.
  T* operator->() { return ptr_; }
  // The held value (read-only); only valid when present.
  const T* operator->() const { return ptr_; }
  // The held value, or nullptr when absent.
  T* get() { return ptr_; }
  // The held value (read-only), or nullptr when absent.
  const T* get() const { return ptr_; }
  // Makes the reference present with a default value (replacing any old one) and returns it.
  T& emplace() {
    Ref(T{}).swap(*this);
    return *ptr_;
  }
  // Makes the reference absent.
  void reset() { Ref().swap(*this); }
  // Two references are equal when both are absent or both hold equal values.
  friend bool operator==(const Ref& a, const Ref& b) {
    if (!a.ptr_ || !b.ptr_) return a.ptr_ == b.ptr_;
    return *a.ptr_ == *b.ptr_;
  }
  // Exchanges the held values of two references.
  void swap(Ref& other) noexcept { std::swap(ptr_, other.ptr_); }

 private:
  T* ptr_ = nullptr;
};

}  // namespace dz::recordio
