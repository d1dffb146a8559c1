#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace dz::recordio {

// A list that keeps "never set" (written as null) apart from "set but empty"
// (written as []). A default list is null; adding an element or SetEmpty()
// makes it a set list.
template <class T>
class List {
 public:
  // The element type.
  using value_type = T;

  // A null (never set) list.
  List() = default;
  // A set list holding `items` (an empty initializer gives a set, empty list).
  List(std::initializer_list<T> items) : items_(items), null_(false) {}
  // A set list holding `items`.
  explicit List(std::vector<T> items) : items_(std::move(items)), null_(false) {}

  // Whether the list was never set.
  bool IsNull() const { return null_; }
  // Makes the list null (never set) and drops its elements.
  void SetNull() {
    items_.clear();
    null_ = true;
  }
  // Makes the list a set, empty list.
  void SetEmpty() {
    items_.clear();
    null_ = false;
  }
  // Number of elements.
  std::size_t size() const { return items_.size(); }
  // Whether the list has no elements (null or set).
  bool empty() const { return items_.empty(); }
  // Element access.
  T& operator[](std::size_t i) { return items_[i]; }
  // Element access.
  const T& operator[](std::size_t i) const { return items_[i]; }
  // Appends an element; the list becomes set.
  void push_back(T item) {
    null_ = false;
    items_.push_back(std::move(item));
  }
  // Appends a default element and returns it; the list becomes set.
  T& emplace_back() {
    null_ = false;
    return items_.emplace_back();
  }
  // Reserves room for `n` elements.
  void reserve(std::size_t n) { items_.reserve(n); }
  // Iteration over the elements.
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  // The elements as a vector.
  const std::vector<T>& items() const { return items_; }

  // Lists are equal when both are null, or both are set with equal elements.
  bool operator==(const List& other) const = default;

 private:
  std::vector<T> items_;
  bool null_ = true;
};

}  // namespace dz::recordio
