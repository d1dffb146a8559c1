/*
 * Resolves YAML scalars to integers, floats and booleans, and from those to a tag. The number
 * readers take only unquoted scalars and drop underscores before parsing. YamlFloat tries YamlInt
 * before its own float rules. YamlTag tries the boolean words, then both integer readers, then the
 * float reader, so a text gets the first tag that fits and otherwise falls back to "!!str".
 */
#include "core/types/yaml_scalar.h"

#include <array>
#include <charconv>
#include <limits>
#include <string>

#include "core/types/number_parse.h"

namespace dz::core {

namespace {

bool IsPlainScalar(const YamlToken& token) { return token.kind == YamlToken::Kind::Scalar && !token.quoted; }

std::string WithoutUnderscores(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != '_') out.push_back(c);
  return out;
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` has the shape [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool IsYamlStyleFloat(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t intDigits = 0;
  while (i < text.size() && IsDecimalDigit(text[i])) ++i, ++intDigits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::size_t fracDigits = 0;
    while (i < text.size() && IsDecimalDigit(text[i])) ++i, ++fracDigits;
    // A lone point with no digits before or after is no float, while ".5" and "5." both pass.
    if (intDigits == 0 && fracDigits == 0) return false;
  } else if (intDigits == 0) {
    return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < text.size() && IsDecimalDigit(text[i])) ++i, ++expDigits;
    // An exponent marker needs at least one digit, so "1e" and "1e+" fail.
    if (expDigits == 0) return false;
  }
  // Any trailing character, such as a second point, rejects the text.
  return i == text.size();
}

template <std::size_t N>
bool OneOf(std::string_view text, const std::array<std::string_view, N>& words) {
  for (const auto word : words)
    if (text == word) return true;
  return false;
}

}  // namespace

namespace {

// Takes the base prefix ("0x", "0o", "0b", or a leading zero for octal) off `rest` and gives the base.
int TakeIntegerBase(std::string_view& rest) {
  // The size > 2 test leaves a bare "0x" unprefixed, and the prefix letter is matched in either
  // case.
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    rest.remove_prefix(2);
    return 16;
  }
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'o' || rest[1] == 'O')) {
    rest.remove_prefix(2);
    return 8;
  }
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'b' || rest[1] == 'B')) {
    rest.remove_prefix(2);
    return 2;
  }
  // A zero followed by more characters is read as octal, so "012" is parsed in base 8, while "0"
  // alone stays decimal.
  if (rest.size() > 1 && rest[0] == '0') {
    rest.remove_prefix(1);
    return 8;
  }
  return 10;
}

}  // namespace

std::optional<std::int64_t> YamlInt(const YamlToken& token) {
  if (!IsPlainScalar(token)) return std::nullopt;
  const std::string plain = WithoutUnderscores(token.text);
  std::string_view rest = plain;
  bool negative = false;
  // The sign is taken before the prefix, so "-0x10" reaches the digit parser as "10" in base 16
  // with the negative flag.
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  const int base = TakeIntegerBase(rest);
  return ParseInt64Digits(rest, base, negative);
}

std::optional<std::uint64_t> YamlUint(const YamlToken& token) {
  if (!IsPlainScalar(token)) return std::nullopt;
  const std::string plain = WithoutUnderscores(token.text);
  std::string_view rest = plain;
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  const int base = TakeIntegerBase(rest);
  // A sign after the prefix, as in "0x-5", is rejected here. So is a minus at the front, which is
  // never stripped, and an empty rest such as a lone "+".
  if (rest.empty() || rest.front() == '+' || rest.front() == '-') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value, base);
  // The whole rest must parse and fit in 64 bits, and an out-of-range value gives no result.
  if (ec != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return value;
}

std::optional<double> YamlFloat(const YamlToken& token) {
  if (!IsPlainScalar(token)) return std::nullopt;
  // Integer forms come first, so "0x10" gives 16.0, which the decimal float shape would not
  // accept.
  if (const auto integer = YamlInt(token)) return static_cast<double>(*integer);
  const std::string_view text = token.text;
  constexpr std::array<std::string_view, 3> kInf = {".inf", ".Inf", ".INF"};
  // The infinity and NaN words are matched on the raw text, before underscores are dropped.
  if (OneOf(text, kInf) || (text.size() > 1 && text[0] == '+' && OneOf(text.substr(1), kInf)))
    return std::numeric_limits<double>::infinity();
  if (text.size() > 1 && text[0] == '-' && OneOf(text.substr(1), kInf)) return -std::numeric_limits<double>::infinity();
  if (OneOf(text, std::array<std::string_view, 3>{".nan", ".NaN", ".NAN"}))
    return std::numeric_limits<double>::quiet_NaN();
  const std::string plain = WithoutUnderscores(text);
  // Only texts of the decimal float shape reach ParseFloat64: "1.5e3" passes, while "1.5.2" and
  // "1e" do not.
  if (!IsYamlStyleFloat(plain)) return std::nullopt;
  return ParseFloat64(plain);
}

std::optional<bool> YamlBool(const YamlToken& token) {
  if (token.kind != YamlToken::Kind::Scalar) return std::nullopt;
  const std::string_view text = token.text;
  // Quoting keeps the true and false words a text, but the y/yes/on and n/no/off words below are
  // matched whether quoted or not.
  if (!token.quoted) {
    if (OneOf(text, std::array<std::string_view, 3>{"true", "True", "TRUE"})) return true;
    if (OneOf(text, std::array<std::string_view, 3>{"false", "False", "FALSE"})) return false;
  }
  if (OneOf(text, std::array<std::string_view, 8>{"y", "Y", "yes", "Yes", "YES", "on", "On", "ON"})) return true;
  if (OneOf(text, std::array<std::string_view, 8>{"n", "N", "no", "No", "NO", "off", "Off", "OFF"})) return false;
  return std::nullopt;
}

std::string_view YamlTag(const YamlToken& token) {
  switch (token.kind) {
    case YamlToken::Kind::Null:
      return "!!null";
    case YamlToken::Kind::Mapping:
      return "!!map";
    case YamlToken::Kind::Sequence:
      return "!!seq";
    case YamlToken::Kind::Scalar:
      break;
  }
  // A quoted scalar is always text, so "true" or "12" in quotes resolves to "!!str".
  if (token.quoted) return "!!str";
  if (OneOf(token.text, std::array<std::string_view, 6>{"true", "True", "TRUE", "false", "False", "FALSE"}))
    return "!!bool";
  // YamlUint covers values above the signed range, such as 18446744073709551615.
  if (YamlInt(token) || YamlUint(token)) return "!!int";
  if (YamlFloat(token)) return "!!float";
  return "!!str";
}

}  // namespace dz::core
