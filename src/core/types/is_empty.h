#pragma once

#include <concepts>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/empty_text.h"
#include "core/types/value_traits.h"

namespace dz::core {

// The extension point for types with an emptiness rule of their own (the field model gives
// every described record one: empty when all its members are). Specialise it with
// `static bool Check(const T&)`; the primary template has none.
template <class T, class Enable = void>
struct EmptyTest {};

template <class T>
bool IsEmpty(const T& value);

namespace is_empty_detail {

template <class T>
concept HasOwnRule = requires(const T& v) {
  { EmptyTest<T>::Check(v) } -> std::same_as<bool>;
};

template <class T>
concept TextLike = std::convertible_to<const T&, std::string_view>;

template <class T>
concept Nullable = !TextLike<T> && requires(const T& v) {
  static_cast<bool>(v);
  *v;
};

template <class T>
concept Container = !TextLike<T> && requires(const T& v) {
  { v.empty() } -> std::convertible_to<bool>;
  v.begin();
};

template <class T>
struct IsVariant : std::false_type {};
template <class... A>
struct IsVariant<std::variant<A...>> : std::true_type {};

template <class T>
inline constexpr bool kUnsupported = false;

}  // namespace is_empty_detail

// The one emptiness test for any value, by its kind:
//   no value (nullptr, std::monostate)          always empty
//   bool                                        never empty
//   integer or floating-point number            empty when 0
//   text                                        IsEmptyText
//   optional, pointer or other nullable box     empty when absent, else by what it holds
//   std::variant                                by the alternative it holds
//   list, map, set or array                     empty when it has no elements
//   value type (Time, Currency, UUID, ...)      its ValueTraits<T>::IsEmpty
//   a type with an EmptyTest<T> specialisation  that rule (records)
// A type of none of these kinds does not compile.
template <class T>
bool IsEmpty(const T& value) {
  using namespace is_empty_detail;
  if constexpr (HasOwnRule<T>) {
    return EmptyTest<T>::Check(value);
  } else if constexpr (ValueType<T>) {
    return ValueTraits<T>::IsEmpty(value);
  } else if constexpr (std::same_as<T, std::nullptr_t> || std::same_as<T, std::monostate>) {
    return true;
  } else if constexpr (std::same_as<T, bool>) {
    return false;
  } else if constexpr (std::is_arithmetic_v<T>) {
    return value == 0;
  } else if constexpr (std::same_as<T, const char*> || std::same_as<T, char*>) {
    return value == nullptr || IsEmptyText(value);
  } else if constexpr (TextLike<T>) {
    return IsEmptyText(value);
  } else if constexpr (IsVariant<T>::value) {
    return std::visit([](const auto& held) { return IsEmpty(held); }, value);
  } else if constexpr (Nullable<T>) {
    return !static_cast<bool>(value) || IsEmpty(*value);
  } else if constexpr (Container<T>) {
    return value.empty();
  } else {
    static_assert(kUnsupported<T>, "IsEmpty: this type has no emptiness rule; give it an EmptyTest specialisation");
    return false;
  }
}

}  // namespace dz::core
