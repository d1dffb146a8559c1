#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/error.h"

namespace dz::core {

class Arg;

// A value type that prints itself: its String() gives the %v/%s text.
template <class T>
concept Stringer = requires(const T& v) {
  { v.String() } -> std::convertible_to<std::string_view>;
};

// The type name that %T prints for a C++ type ("int64", "string", "[]types.UUID"), also used by the
// %!verb(type=value) fallbacks. Types may declare `static constexpr std::string_view TypeName` to name themselves.
template <class T>
std::string PrintedTypeName();

// One printf argument, captured with its printed type name so that %T and the
// fallbacks can name it. Built implicitly from the usual C++ values.
class Arg {
 public:
  // The kinds of values the verbs format differently.
  enum class Kind { Nil, Bool, Int, Uint, Float, String, Bytes, Error, Stringer, List, Map };

  // No value: prints as <nil>.
  Arg(std::nullptr_t) : kind_(Kind::Nil), type_("<nil>") {}
  // A boolean.
  Arg(bool v) : kind_(Kind::Bool), type_("bool"), i_(v ? 1 : 0) {}
  // Any signed integer.
  template <std::signed_integral T>
  Arg(T v) : kind_(Kind::Int), type_(PrintedTypeName<T>()), i_(static_cast<std::int64_t>(v)) {}
  // Any unsigned integer.
  template <std::unsigned_integral T>
  requires(!std::same_as<T, bool>) Arg(T v)
      : kind_(Kind::Uint), type_(PrintedTypeName<T>()), u_(static_cast<std::uint64_t>(v)) {}
  // A 64-bit float.
  Arg(double v) : kind_(Kind::Float), type_("float64"), f_(v), bits_(64) {}
  // A 32-bit float (formatted with float32 precision).
  Arg(float v) : kind_(Kind::Float), type_("float32"), f_(v), bits_(32) {}
  // Texts.
  Arg(const char* v) : kind_(v ? Kind::String : Kind::Nil), type_(v ? "string" : "<nil>"), s_(v ? v : "") {}
  Arg(std::string_view v) : kind_(Kind::String), type_("string"), s_(v) {}
  Arg(const std::string& v) : kind_(Kind::String), type_("string"), s_(v) {}
  // An error; %w keeps it as the cause of the error Errorf makes.
  Arg(const Error& e) : kind_(Kind::Error), type_(e.TypeName()), s_(e.Text()), err_(e) {}
  // An error that may be absent (absent prints as <nil>).
  Arg(const std::optional<Error>& e) : Arg(e ? Arg(*e) : Arg(nullptr)) {}
  // A value that prints itself through String().
  template <Stringer T>
  requires(!std::same_as<T, Error> && !std::convertible_to<T, std::string_view>) Arg(const T& v)
      : kind_(Kind::Stringer), type_(PrintedTypeName<T>()), s_(std::string(v.String())) {}
  // Raw bytes (type []uint8): %s prints them as text, %v as numbers.
  static Arg Bytes(std::string_view bytes) {
    Arg a(bytes);
    a.kind_ = Kind::Bytes;
    a.type_ = "[]uint8";
    return a;
  }
  // An optional value: absent prints as <nil>.
  template <class T>
  Arg(const std::optional<T>& v) : Arg(v ? Arg(*v) : Arg(nullptr)) {}
  // A list: %v prints [a b c].
  template <class T>
  Arg(const std::vector<T>& v) : kind_(Kind::List), type_("[]" + PrintedTypeName<T>()) {
    items_.reserve(v.size());
    for (const auto& x : v) items_.emplace_back(x);
  }
  // A map with ordered keys: %v prints map[k:v k:v].
  template <class K, class V>
  Arg(const std::map<K, V>& m) : kind_(Kind::Map), type_("map[" + PrintedTypeName<K>() + "]" + PrintedTypeName<V>()) {
    items_.reserve(m.size() * 2);
    for (const auto& [k, v] : m) {
      items_.emplace_back(k);
      items_.emplace_back(v);
    }
  }

  // Which kind of value this is.
  Kind kind() const { return kind_; }
  // The type name that %T prints.
  const std::string& typeName() const { return type_; }
  // The integer value of Bool/Int kinds.
  std::int64_t intValue() const { return i_; }
  // The value of Uint kinds.
  std::uint64_t uintValue() const { return u_; }
  // The value of Float kinds.
  double floatValue() const { return f_; }
  // 32 or 64 for Float kinds.
  int floatBits() const { return bits_; }
  // The text of String, Bytes, Error and Stringer kinds.
  const std::string& text() const { return s_; }
  // The error of Error kinds.
  const std::optional<Error>& error() const { return err_; }
  // The elements of List kinds, or alternating keys and values of Map kinds.
  const std::vector<Arg>& items() const { return items_; }

 private:
  Kind kind_;
  std::string type_;
  std::int64_t i_ = 0;
  std::uint64_t u_ = 0;
  double f_ = 0;
  int bits_ = 64;
  std::string s_;
  std::optional<Error> err_;
  std::vector<Arg> items_;
};

// Formats `format` with `args` by the printf rules of this formatter, fallbacks included.
std::string SprintfArgs(std::string_view format, std::span<const Arg> args);
// Operands in their default form, a blank between two neighbours of which neither is a text.
std::string SprintArgs(std::span<const Arg> args);
// Operands in their default form separated by blanks, then a line end.
std::string SprintlnArgs(std::span<const Arg> args);
// An error with the formatted text; the first %w operand that is an error becomes the cause.
Error ErrorfArgs(std::string_view format, std::span<const Arg> args);

// Formats `format` with `args` (verbs %v %s %q %d %x %f %T %w ..., flags, width and precision).
template <class... A>
std::string Sprintf(std::string_view format, const A&... args) {
  const std::array<Arg, sizeof...(A)> list{Arg(args)...};
  return SprintfArgs(format, list);
}
// Operands in their default form, a blank between two neighbours of which neither is a text.
template <class... A>
std::string Sprint(const A&... args) {
  const std::array<Arg, sizeof...(A)> list{Arg(args)...};
  return SprintArgs(list);
}
// Operands in their default form separated by blanks, then a line end.
template <class... A>
std::string Sprintln(const A&... args) {
  const std::array<Arg, sizeof...(A)> list{Arg(args)...};
  return SprintlnArgs(list);
}
// An error with the formatted text; the first %w operand that is an error becomes its cause.
template <class... A>
Error Errorf(std::string_view format, const A&... args) {
  const std::array<Arg, sizeof...(A)> list{Arg(args)...};
  return ErrorfArgs(format, list);
}

template <class T>
std::string PrintedTypeName() {
  using U = std::remove_cvref_t<T>;
  if constexpr (requires { U::TypeName; }) {
    return std::string(U::TypeName);
  } else if constexpr (std::same_as<U, bool>) {
    return "bool";
  } else if constexpr (std::same_as<U, std::string> || std::same_as<U, std::string_view> ||
                       std::same_as<U, const char*> || std::same_as<U, char*>) {
    return "string";
  } else if constexpr (std::same_as<U, double>) {
    return "float64";
  } else if constexpr (std::same_as<U, float>) {
    return "float32";
  } else if constexpr (std::same_as<U, int>) {
    return "int";
  } else if constexpr (std::same_as<U, unsigned char>) {
    return "uint8";
  } else if constexpr (std::signed_integral<U>) {
    return "int" + std::to_string(sizeof(U) * 8);
  } else if constexpr (std::unsigned_integral<U>) {
    return "uint" + std::to_string(sizeof(U) * 8);
  } else if constexpr (std::same_as<U, Error>) {
    return "*errors.errorString";
  } else if constexpr (requires(const U& v) {
                         v.value();
                         v.has_value();
                       }) {
    return "*" + PrintedTypeName<typename U::value_type>();
  } else if constexpr (requires {
                         typename U::value_type;
                         typename U::allocator_type;
                       }) {
    return "[]" + PrintedTypeName<typename U::value_type>();
  } else {
    return "struct";
  }
}

}  // namespace dz::core
