/*
 * Parses, formats and serialises money amounts. ParseCurrency strips currency signs and codes and
 * tries the text as a float. If that fails, it retries after NormaliseSeparators has handled
 * decimal commas and thousands separators. Every result goes through the Currency constructor,
 * which rounds to cents. The traits readers prefer a plain number and fall back to ParseCurrency.
 * CurrencyDE reuses the Currency readers through ReadAsCurrency, so both types accept the same
 * input and differ only in output. Store and ReadAsCurrency leave the target unchanged when
 * reading fails.
 */
#include "core/types/currency.h"

#include <array>
#include <charconv>
#include <cmath>

#include "core/fmt.h"
#include "core/types/json_text.h"
#include "core/types/number_parse.h"
#include "core/types/yaml_scalar.h"
#include "core/unicode.h"

namespace dz::core {

namespace {

// The finite float a whole text stands for, by the platform's float grammar.
std::optional<double> FiniteFloat(std::string_view text) {
  const auto value = ParseFloat64(text);
  // isfinite is false for NaN and both infinities, so no stored amount is ever one of them.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

Error CannotParse(std::string_view text) { return Errorf("cannot parse currency string: %q", text); }

// Replaces a decimal comma and drops thousands separators, as the last separator decides.
std::string NormaliseSeparators(std::string text) {
  const auto comma = text.rfind(',');
  if (comma == std::string::npos) return text;
  const auto point = text.rfind('.');
  // Here the comma is the last separator. "1.234,56" has one comma, so its points are dropped to
  // give "1234.56", and "12,5" gives "12.5". "1,234,567" has two commas, so it comes back
  // unchanged and then fails to parse.
  if (point == std::string::npos || comma > point) {
    // The comma is the decimal separator when it splits the text in exactly two parts.
    if (text.find(',') != comma) return text;
    std::string whole;
    for (const char c : std::string_view(text).substr(0, comma))
      if (c != '.') whole.push_back(c);
    return whole + "." + text.substr(comma + 1);
  }
  // Here a point follows the last comma, so every comma counts as a thousands separator:
  // "1,234.56" becomes "1234.56".
  std::string out;
  for (const char c : text)
    if (c != ',') out.push_back(c);
  return out;
}

// Applies a reader's result: stores the amount or leaves it as it was.
Status Store(Currency& v, const Result<Currency>& parsed) {
  // On failure v is not touched, so the caller keeps its previous amount.
  if (!parsed) return Fail(parsed.error());
  v = *parsed;
  return {};
}

// Runs a Currency reader on the amount of a CurrencyDE.
template <class Reader>
Status ReadAsCurrency(CurrencyDE& v, Reader&& read) {
  // The reader works on a copy, and v is replaced only when it succeeds. A JSON or YAML null
  // succeeds with zero, so it does reset v.
  Currency c = v.ToCurrency();
  auto status = read(c);
  if (status) v = CurrencyDE(c);
  return status;
}

}  // namespace

double roundToTwoDecimals(double x) { return std::round(x * 100) / 100; }

std::string Currency::String() const {
  // 400 chars hold the fixed form of the largest double (about 309 digits) plus sign, point and
  // two decimals; Sprintf is only a fallback.
  char buffer[400];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, amount_, std::chars_format::fixed, 2);
  if (ec != std::errc()) return Sprintf("%.2f", amount_);
  return std::string(buffer, end);
}

Result<Currency> ParseCurrency(std::string_view text) {
  std::string_view trimmed = TrimSpace(text);
  // Blank or all-space text is a zero amount, not an error.
  if (trimmed.empty()) return Currency();
  std::string s(trimmed);
  // Every occurrence of each sign is erased wherever it stands, so "€12", "12 EUR" and "1€2" (read
  // as 12) all lose it.
  for (const std::string_view sign : std::array<std::string_view, 7>{"€", "$", "£", "¥", "CHF", "USD", "EUR"}) {
    for (auto at = s.find(sign); at != std::string::npos; at = s.find(sign, at)) s.erase(at, sign.size());
  }
  // Trimmed again because erasing a sign can leave spaces behind, as in "12 €" giving "12 ".
  s = std::string(TrimSpace(s));
  // The plain float comes first, so "1e3" and "-0.5" pass untouched, and "1.234" reads as 1.234,
  // not 1234.
  if (const auto value = FiniteFloat(s)) return Currency(*value);
  s = NormaliseSeparators(std::move(s));
  if (const auto value = FiniteFloat(s)) return Currency(*value);
  // The error quotes the normalised text, not the caller's input.
  return Fail(CannotParse(s));
}

std::string CurrencyDE::String() const {
  std::string text = ToCurrency().String();
  // Currency::String writes one point and no grouping, so "1234.50" becomes "1234,50".
  if (const auto point = text.find('.'); point != std::string::npos) text[point] = ',';
  return text;
}

Result<CurrencyDE> ParseCurrencyDE(std::string_view text) {
  auto parsed = ParseCurrency(text);
  if (!parsed) return Fail(parsed.error());
  return CurrencyDE(*parsed);
}

std::optional<Currency> ToCurrencyPtr(const std::optional<CurrencyDE>& c) {
  if (!c) return std::nullopt;
  return c->ToCurrency();
}

std::optional<CurrencyDE> ToCurrencyDEPtr(const std::optional<Currency>& c) {
  if (!c) return std::nullopt;
  return CurrencyDE(*c);
}

void ValueTraits<Currency>::AppendJSON(std::string& out, const Currency& v) { AppendJSONFloat(out, v.Float()); }

std::string ValueTraits<Currency>::XML(const Currency& v) { return Sprintf("%v", v.Float()); }

Status ValueTraits<Currency>::ReadJSON(Currency& v, const JsonToken& token) {
  switch (token.kind) {
    case JsonToken::Kind::Null:
      v = Currency();
      return {};
    case JsonToken::Kind::Number:
      // A JSON number is read directly as a float; only JSON strings get the lenient parsing, for
      // example "1.234,56 €".
      if (const auto value = FiniteFloat(token.text)) {
        v = Currency(*value);
        return {};
      }
      return Fail(CannotParse(token.text));
    case JsonToken::Kind::String:
      return Store(v, ParseCurrency(token.text));
    default:
      return Fail(JsonTypeError(token, Noun.one));
  }
}

Status ValueTraits<Currency>::ReadYAML(Currency& v, const YamlToken& token) {
  switch (token.kind) {
    case YamlToken::Kind::Null:
      v = Currency();
      return {};
    case YamlToken::Kind::Scalar:
      // A scalar that is not a finite YAML float falls back to ParseCurrency on its raw text.
      if (const auto value = YamlFloat(token); value && std::isfinite(*value)) {
        v = Currency(*value);
        return {};
      }
      return Store(v, ParseCurrency(token.text));
    default:
      return Fail(YamlTypeError(token, Noun.one));
  }
}

Status ValueTraits<Currency>::ReadXML(Currency& v, std::string_view text) {
  // Trimmed only for the fast path; ParseCurrency trims the untrimmed text itself.
  if (const auto value = FiniteFloat(TrimSpace(text))) {
    v = Currency(*value);
    return {};
  }
  return Store(v, ParseCurrency(text));
}

Status ValueTraits<Currency>::ReadText(Currency& v, std::string_view text) { return Store(v, ParseCurrency(text)); }

Status ValueTraits<CurrencyDE>::ReadJSON(CurrencyDE& v, const JsonToken& token) {
  return ReadAsCurrency(v, [&](Currency& c) { return ValueTraits<Currency>::ReadJSON(c, token); });
}

Status ValueTraits<CurrencyDE>::ReadYAML(CurrencyDE& v, const YamlToken& token) {
  return ReadAsCurrency(v, [&](Currency& c) { return ValueTraits<Currency>::ReadYAML(c, token); });
}

Status ValueTraits<CurrencyDE>::ReadXML(CurrencyDE& v, std::string_view text) {
  return ReadAsCurrency(v, [&](Currency& c) { return ValueTraits<Currency>::ReadXML(c, text); });
}

Status ValueTraits<CurrencyDE>::ReadText(CurrencyDE& v, std::string_view text) {
  return ReadAsCurrency(v, [&](Currency& c) { return ValueTraits<Currency>::ReadText(c, text); });
}

}  // namespace dz::core
