#pragma once

#include <concepts>
#include <string_view>

namespace dz::core {

// The weight of a finding: 1 OK, 2 Info, 3 Warning, 4 Fatal (other values are unknown).
class Severity {
 public:
  // The type name shown by %T.
  static constexpr std::string_view TypeName = "severity.Severity";

  // A severity with the given value.
  constexpr explicit Severity(int value) : value_(value) {}
  // The numeric value.
  constexpr int Value() const { return value_; }
  // "OK", "Info", "Warning", "Fatal", or "Unknown" for any other value.
  std::string_view String() const;
  // The severity itself, so that a Severity is a SeverityProvider.
  constexpr Severity GetSeverity() const { return *this; }
  // Severities compare by value.
  friend constexpr auto operator<=>(Severity, Severity) = default;

 private:
  int value_;
};

// The four defined severities.
inline constexpr Severity SeverityOK{1};
inline constexpr Severity SeverityInfo{2};
inline constexpr Severity SeverityWarning{3};
inline constexpr Severity SeverityFatal{4};

// Anything that can tell its severity.
template <class T>
concept SeverityProvider = requires(const T& v) {
  { v.GetSeverity() } -> std::same_as<Severity>;
};

}  // namespace dz::core
