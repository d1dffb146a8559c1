/*
 * Reads single values out of a service's JSON result map into the optional legacy types, with one
 * reader for each kind. It also names JSON types the way the error messages show them. Every
 * reader treats a missing entry or null as absent. The typed readers report an unsupported JSON
 * type together with the key, and pass on parse errors from the core parsers. The flag reader
 * alone reads blank text as false instead of absent.
 */
#include "model/vqr/vqr_result_values.h"

#include <array>
#include <cmath>
#include <limits>

#include "core/fmt.h"
#include "core/unicode.h"
#include "recordio/number_text.h"

namespace dz::model::vqr {

namespace {

// Whether the entry is missing or null.
bool Absent(const nlohmann::json* value) { return value == nullptr || value->is_null(); }

// Whether the value is a text that is blank after trimming.
bool BlankText(const nlohmann::json& value) {
  // is_string is tested first because get_ref throws for any other type.
  return value.is_string() && core::TrimSpace(value.get_ref<const std::string&>()).empty();
}

// The error of a value of a type the reader does not take.
core::Error Unsupported(const nlohmann::json& value, std::string_view what, std::string_view key) {
  // A boolean for an int field reads "unsupported type bool for int field" followed by the key.
  return core::Errorf("unsupported type %s for %s field %s", ResultValueTypeName(value), what, key);
}

constexpr std::array<std::string_view, 7> kTrueWords{"1", "t", "y", "j", "ja", "yes", "true"};
// The empty word makes blank text false once readBool10 has trimmed it.
constexpr std::array<std::string_view, 7> kFalseWords{"", "0", "f", "n", "no", "nein", "false"};

}  // namespace

std::string ResultValueTypeName(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return "string";
    case nlohmann::json::value_t::boolean:
      return "bool";
    // Signed and unsigned JSON integers share one name, matching the single integer type the
    // readers produce.
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "int64";
    case nlohmann::json::value_t::number_float:
      return "float64";
    case nlohmann::json::value_t::object:
      return "map[string]interface {}";
    case nlohmann::json::value_t::array:
      return "[]interface {}";
    default:
      // Null and any other type fall back to "<nil>".
      return "<nil>";
  }
}

std::optional<std::string> readString(const nlohmann::json* value) {
  // A non-text value, such as a number, gives absent here rather than an error.
  if (Absent(value) || !value->is_string()) return std::nullopt;
  const std::string_view trimmed = core::TrimSpace(value->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  // The trimmed copy is returned, so "  abc " gives "abc".
  return std::string(trimmed);
}

core::Result<std::optional<core::DateDE>> readDate(const nlohmann::json* value, std::string_view key) {
  // Blank text is tested before the type, so "  " is absent while a number or true fails as
  // unsupported.
  if (Absent(value) || BlankText(*value)) return std::nullopt;
  if (!value->is_string()) return core::Fail(Unsupported(*value, "date", key));
  auto date = core::ParseDateDE(value->get_ref<const std::string&>());
  if (!date) return core::Fail(date.error());
  return std::optional<core::DateDE>(*date);
}

core::Result<std::optional<core::CurrencyDE>> readCurrency(const nlohmann::json* value, std::string_view key) {
  if (Absent(value) || BlankText(*value)) return std::nullopt;
  // Integer and floating-point JSON numbers are both taken through double.
  if (value->is_number()) return std::optional<core::CurrencyDE>(core::CurrencyDE(value->get<double>()));
  if (!value->is_string()) return core::Fail(Unsupported(*value, "currency", key));
  auto amount = core::ParseCurrencyDE(value->get_ref<const std::string&>());
  if (!amount) return core::Fail(amount.error());
  return std::optional<core::CurrencyDE>(*amount);
}

core::Result<std::optional<std::int64_t>> readInt(const nlohmann::json* value, std::string_view key) {
  if (Absent(value) || BlankText(*value)) return std::nullopt;
  // This is checked first because is_number_integer is also true for unsigned values, and
  // get<int64_t> would wrap anything above the int64 maximum.
  if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()) {
    return core::Fail(core::Errorf("integer out of range: %v", value->get<std::uint64_t>()));
  }
  if (value->is_number_integer()) return std::optional<std::int64_t>(value->get<std::int64_t>());
  if (value->is_number_float()) {
    const double d = value->get<double>();
    // 9.2e18 lies below the int64 limit of about 9.22e18, so the cast below cannot overflow. NaN
    // and infinities fail as well.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return core::Fail(core::Errorf("integer out of range: %v", d));
    // trunc drops the fraction toward zero: 3.9 gives 3 and -3.9 gives -3.
    return std::optional<std::int64_t>(static_cast<std::int64_t>(std::trunc(d)));
  }
  if (!value->is_string()) return core::Fail(Unsupported(*value, "int", key));
  const std::string& text = value->get_ref<const std::string&>();
  // The text is parsed within 64 bits, and any parse error is returned unchanged.
  const auto n = recordio::ParseIntText(text, 64);
  if (!n) return core::Fail(n.error());
  return std::optional<std::int64_t>(*n);
}

core::Result<std::optional<core::Bool10>> readBool10(const nlohmann::json* value, std::string_view key) {
  // Only a missing entry or null is absent here; blank text goes on to the word lists.
  if (Absent(value)) return std::nullopt;
  if (value->is_boolean()) return std::optional<core::Bool10>(core::Bool10(value->get<bool>()));
  // Any non-zero number, including 0.5, is true.
  if (value->is_number()) return std::optional<core::Bool10>(core::Bool10(value->get<double>() != 0));
  if (!value->is_string()) return core::Fail(Unsupported(*value, "bool", key));
  const std::string& text = value->get_ref<const std::string&>();
  // " JA " becomes "ja" and so true, and "  " becomes "" and so false.
  const std::string word(core::TrimSpace(core::ToLower(text)));
  for (std::string_view w : kTrueWords) {
    if (word == w) return std::optional<core::Bool10>(core::Bool10(true));
  }
  for (std::string_view w : kFalseWords) {
    if (word == w) return std::optional<core::Bool10>(core::Bool10(false));
  }
  // The message quotes the original text before lower-casing and trimming.
  return core::Fail(core::Errorf("invalid Bool10 value %q", text));
}

}  // namespace dz::model::vqr
