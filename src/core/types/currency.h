#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/types/value_traits.h"

namespace dz::core {

// x·100 taken to the nearest whole number (halves away from zero), divided by 100, all in
// double arithmetic: 0.125 → 0.13, 1.005 → 1.00.
double roundToTwoDecimals(double x);

// The arithmetic shared by Currency and CurrencyDE: an amount kept rounded to cents after
// every operation. `Self` is the type the operations take and give.
template <class Self>
class Amount {
 public:
  // The stored amount.
  double Float() const { return amount_; }
  // The rounded sum.
  Self Add(const Self& other) const { return Self(amount_ + other.amount_); }
  // The rounded difference.
  Self Sub(const Self& other) const { return Self(amount_ - other.amount_); }
  // The rounded product with a number.
  Self Mul(double factor) const { return Self(amount_ * factor); }
  // The rounded quotient; 0 when `divisor` is zero.
  Self Div(double divisor) const { return divisor == 0 ? Self(0.0) : Self(amount_ / divisor); }
  // The rounded absolute amount.
  Self Abs() const { return Self(amount_ < 0 ? -amount_ : amount_); }
  // Whether both stored amounts are equal.
  bool Equal(const Self& other) const { return amount_ == other.amount_; }
  // Whether this amount is smaller.
  bool Less(const Self& other) const { return amount_ < other.amount_; }
  // Whether this amount is greater.
  bool Greater(const Self& other) const { return amount_ > other.amount_; }
  // Whether the amount is 0.
  bool IsZero() const { return amount_ == 0; }
  // Whether the amount is above 0.
  bool IsPositive() const { return amount_ > 0; }
  // Whether the amount is below 0.
  bool IsNegative() const { return amount_ < 0; }
  // A zero amount.
  static Self Zero() { return Self(0.0); }
  // A present zero amount, for optional members.
  static std::optional<Self> ZeroPtr() { return Self(0.0); }

  // Amounts compare by their stored values.
  friend bool operator==(const Self& a, const Self& b) { return a.amount_ == b.amount_; }

 protected:
  Amount() = default;
  explicit Amount(double amount) : amount_(roundToTwoDecimals(amount)) {}
  double amount_ = 0;
};

// An amount of money rounded to cents, written with a decimal point.
class Currency : public Amount<Currency> {
 public:
  // The type name printed by %T.
  static constexpr std::string_view TypeName = "types.Currency";
  // Zero.
  Currency() = default;
  // The amount rounded to cents.
  explicit Currency(double amount) : Amount(amount) {}
  // Two decimals after a point, no grouping: 1234.50, -0.10.
  std::string String() const;
};

// The amount `amount` rounded to cents.
inline Currency NewCurrency(double amount) { return Currency(amount); }

// Reads an amount as people type it: currency signs and codes (€ $ £ ¥ CHF USD EUR) are
// dropped, a decimal comma or point and thousands separators are understood ("1.234,56 €",
// "1,234.56", "12,5", "1e3"). Empty text is 0. NaN and infinities are refused. Fails with
// "cannot parse currency string: %q".
Result<Currency> ParseCurrency(std::string_view text);

// An amount of money shown with a decimal comma on the console and in YAML, and written like
// Currency in JSON, XML and its text form.
class CurrencyDE : public Amount<CurrencyDE> {
 public:
  // The type name printed by %T.
  static constexpr std::string_view TypeName = "types.CurrencyDE";
  // Zero.
  CurrencyDE() = default;
  // The amount rounded to cents.
  explicit CurrencyDE(double amount) : Amount(amount) {}
  // Holds the amount of `c`.
  explicit CurrencyDE(const Currency& c) : Amount(c.Float()) {}
  // Two decimals after a comma: 1234,50.
  std::string String() const;
  // The embedded Currency.
  Currency ToCurrency() const { return Currency(amount_); }
};

// The amount `amount` rounded to cents.
inline CurrencyDE NewCurrencyDE(double amount) { return CurrencyDE(amount); }
// ParseCurrency as a CurrencyDE.
Result<CurrencyDE> ParseCurrencyDE(std::string_view text);
// The Currency of a present CurrencyDE; absent stays absent.
std::optional<Currency> ToCurrencyPtr(const std::optional<CurrencyDE>& c);
// A CurrencyDE of a present Currency; absent stays absent.
std::optional<CurrencyDE> ToCurrencyDEPtr(const std::optional<Currency>& c);

// Currency in every record format: a number in JSON, YAML and XML, "%.2f" text.
template <>
struct ValueTraits<Currency> {
  static constexpr std::string_view Name = Currency::TypeName;
  static constexpr ValueNoun Noun{"amount", "amounts"};
  static std::string Text(const Currency& v) { return v.String(); }
  static void AppendJSON(std::string& out, const Currency& v);
  static nlohmann::json YAML(const Currency& v) { return v.Float(); }
  static std::string XML(const Currency& v);
  static Status ReadJSON(Currency& v, const JsonToken& token);
  static Status ReadYAML(Currency& v, const YamlToken& token);
  static Status ReadXML(Currency& v, std::string_view text);
  static Status ReadText(Currency& v, std::string_view text);
  static bool IsEmpty(const Currency& v) { return v.IsZero(); }
};

// CurrencyDE: the comma text in YAML, the forms of Currency everywhere else.
template <>
struct ValueTraits<CurrencyDE> {
  static constexpr std::string_view Name = CurrencyDE::TypeName;
  static constexpr ValueNoun Noun{"amount", "amounts"};
  static std::string Text(const CurrencyDE& v) { return v.ToCurrency().String(); }
  static void AppendJSON(std::string& out, const CurrencyDE& v) {
    ValueTraits<Currency>::AppendJSON(out, v.ToCurrency());
  }
  static nlohmann::json YAML(const CurrencyDE& v) { return v.String(); }
  static std::string XML(const CurrencyDE& v) { return ValueTraits<Currency>::XML(v.ToCurrency()); }
  static Status ReadJSON(CurrencyDE& v, const JsonToken& token);
  static Status ReadYAML(CurrencyDE& v, const YamlToken& token);
  static Status ReadXML(CurrencyDE& v, std::string_view text);
  static Status ReadText(CurrencyDE& v, std::string_view text);
  static bool IsEmpty(const CurrencyDE& v) { return v.IsZero(); }
};

}  // namespace dz::core
