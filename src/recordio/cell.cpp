#include "recordio/cell.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "core/fmt.h"
#include "core/types/boolean.h"
#include "core/types/byte_text.h"
#include "core/types/currency.h"
#include "core/types/date_de.h"
#include "core/types/iban.h"
#include "core/types/json_object.h"
#include "core/types/parse_time.h"
#include "core/types/time.h"
#include "core/types/uuid.h"
#include "core/unicode.h"
#include "recordio/number_text.h"

namespace dz::recordio {
namespace {

// Converts a trimmed, non-empty cell text into the member at `slot`; writes only on success.
using Converter = core::Status (*)(void* slot, std::string_view text);

// How cells fill one member type.
struct CellRule {
  // The kind named in "invalid <kind> format: ..."; empty when the conversion's error is returned
  // unwrapped or the conversion cannot fail.
  std::string_view kind;
  Converter convert = nullptr;
  // Booleans report their word error unwrapped in the value form and wrapped in the optional form.
  bool wrapOnlyWhenOptional = false;
  // Integers tolerate one trailing point ("42." is 42).
  bool integer = false;
  // Reads a number as a workbook stores it, where that differs from reading typed text.
  Converter fromNumber = nullptr;
};

// Whether `number` (an integer part, sign allowed) groups thousands with `separator`: a leading
// group of digits that is not zero, then groups of exactly three digits.
bool IsGrouped(std::string_view number, char separator) {
  if (!number.empty() && (number.front() == '+' || number.front() == '-')) number.remove_prefix(1);
  std::size_t at = number.find(separator);
  if (at == std::string_view::npos) return false;
  const std::string_view lead = number.substr(0, at);
  if (!AllDigits(lead) || lead.find_first_not_of('0') == std::string_view::npos) return false;
  while (at != std::string_view::npos) {
    const std::size_t next = number.find(separator, at + 1);
    const std::string_view group = number.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
    if (group.size() != 3 || !AllDigits(group)) return false;
    at = next;
  }
  return true;
}

std::string Without(std::string_view s, char c) {
  std::string out;
  out.reserve(s.size());
  for (const char x : s)
    if (x != c) out += x;
  return out;
}

// The text with separators resolved into a plain decimal literal (or left for the conversion to refuse).
std::string Normalise(std::string_view s) {
  const std::size_t comma = s.rfind(',');
  const std::size_t point = s.rfind('.');
  if (comma == std::string_view::npos && point == std::string_view::npos) return std::string(s);
  if (comma == std::string_view::npos || point == std::string_view::npos) {
    const char separator = comma == std::string_view::npos ? '.' : ',';
    if (IsGrouped(s, separator)) return Without(s, separator);
    std::string out(s);
    if (separator == ',') std::ranges::replace(out, ',', '.');
    return out;
  }
  const std::size_t decimal = std::max(comma, point);
  const char grouping = decimal == comma ? '.' : ',';
  const std::string_view whole = s.substr(0, decimal);
  std::string out = IsGrouped(whole, grouping) ? Without(whole, grouping) : std::string(whole);
  out += '.';
  out += s.substr(decimal + 1);
  return out;
}

template <class T>
T& As(void* slot) {
  return *static_cast<T*>(slot);
}

// A rule for a value type whose conversion function gives Result<T>.
template <class T, auto Fn>
core::Status StoreParsed(void* slot, std::string_view text) {
  auto value = Fn(text);
  if (!value) return core::Fail(value.error());
  As<T>(slot) = std::move(*value);
  return {};
}

// Bytes of valid Base64 text, else the text's own bytes.
template <class T>
core::Status StoreBytes(void* slot, std::string_view text) {
  auto decoded = core::NewByteArrayFromBase64(text);
  As<T>(slot) = T(decoded ? *decoded : core::NewByteArrayFromString(text));
  return {};
}

template <class T>
core::Status StoreBoolWord(void* slot, std::string_view text) {
  auto value = ParseBool(text);
  if (!value) return core::Fail(value.error());
  As<T>(slot) = T(*value);
  return {};
}

template <int Bits>
core::Status StoreFloat(void* slot, std::string_view text) {
  auto value = parseFloat(text, Bits);
  if (!value) return core::Fail(value.error());
  if constexpr (Bits == 32) {
    As<float>(slot) = static_cast<float>(*value);
  } else {
    As<double>(slot) = *value;
  }
  return {};
}

// A float member from a number as a workbook stores it: a plain literal, no grouping.
template <int Bits>
core::Status StoreStoredFloat(void* slot, std::string_view text) {
  auto value = ParseFloatText(text, Bits);
  if (!value) return core::Fail(value.error());
  if constexpr (Bits == 32) {
    As<float>(slot) = static_cast<float>(*value);
  } else {
    As<double>(slot) = *value;
  }
  return {};
}

// An integer of the member's own width; text outside its range fails.
template <class N>
core::Status StoreInteger(void* slot, std::string_view text) {
  constexpr int kBits = static_cast<int>(sizeof(N) * 8);
  if constexpr (std::is_signed_v<N>) {
    auto value = ParseIntText(text, kBits);
    if (!value) return core::Fail(value.error());
    As<N>(slot) = static_cast<N>(*value);
  } else {
    auto value = ParseUintText(text, kBits);
    if (!value) return core::Fail(value.error());
    As<N>(slot) = static_cast<N>(*value);
  }
  return {};
}

// An integer member from a number as a workbook stores it: its digits, or a literal such as
// "1.5E+3" whose value is whole and fits the member.
template <class N>
core::Status StoreStoredInteger(void* slot, std::string_view text) {
  auto status = StoreInteger<N>(slot, text);
  if (status) return status;
  const auto value = ParseFloatText(text, 64);
  if (!value || std::trunc(*value) != *value || *value < static_cast<double>(std::numeric_limits<N>::min()) ||
      *value >= std::ldexp(1.0, std::numeric_limits<N>::digits)) {
    return status;
  }
  As<N>(slot) = static_cast<N>(*value);
  return {};
}

core::Status StoreText(void* slot, std::string_view text) {
  As<std::string>(slot) = std::string(text);
  return {};
}

core::Status StoreBase64(void* slot, std::string_view text) {
  As<core::Base64>(slot) = core::Base64(std::string(text));
  return {};
}

core::Status StoreJsonObject(void* slot, std::string_view text) { return As<core::JsonObject>(slot).FromJSON(text); }

const std::unordered_map<const TypeInfo*, CellRule>& Rules() {
  static const std::unordered_map<const TypeInfo*, CellRule> rules = {
      {&TypeInfoOf<std::int8_t>(),
       {"integer", &StoreInteger<std::int8_t>, false, true, &StoreStoredInteger<std::int8_t>}},
      {&TypeInfoOf<std::int16_t>(),
       {"integer", &StoreInteger<std::int16_t>, false, true, &StoreStoredInteger<std::int16_t>}},
      {&TypeInfoOf<std::int32_t>(),
       {"integer", &StoreInteger<std::int32_t>, false, true, &StoreStoredInteger<std::int32_t>}},
      {&TypeInfoOf<std::int64_t>(),
       {"integer", &StoreInteger<std::int64_t>, false, true, &StoreStoredInteger<std::int64_t>}},
      {&TypeInfoOf<std::uint8_t>(),
       {"integer", &StoreInteger<std::uint8_t>, false, true, &StoreStoredInteger<std::uint8_t>}},
      {&TypeInfoOf<std::uint16_t>(),
       {"integer", &StoreInteger<std::uint16_t>, false, true, &StoreStoredInteger<std::uint16_t>}},
      {&TypeInfoOf<std::uint32_t>(),
       {"integer", &StoreInteger<std::uint32_t>, false, true, &StoreStoredInteger<std::uint32_t>}},
      {&TypeInfoOf<std::uint64_t>(),
       {"integer", &StoreInteger<std::uint64_t>, false, true, &StoreStoredInteger<std::uint64_t>}},
      {&TypeInfoOf<bool>(), {"boolean", &StoreBoolWord<bool>, true}},
      {&TypeInfoOf<std::string>(), {"", &StoreText}},
      {&TypeInfoOf<float>(), {"float32", &StoreFloat<32>, false, false, &StoreStoredFloat<32>}},
      {&TypeInfoOf<double>(), {"float", &StoreFloat<64>, false, false, &StoreStoredFloat<64>}},
      {&TypeInfoOf<core::Iban>(), {"IBAN", &StoreParsed<core::Iban, &core::NewIbanFromString>}},
      {&TypeInfoOf<core::Time>(), {"time", &StoreParsed<core::Time, &core::ParseTime>}},
      {&TypeInfoOf<core::UUID>(), {"UUID", &StoreParsed<core::UUID, &core::ParseUUID>}},
      {&TypeInfoOf<core::Bool10>(), {"bool10", &StoreBoolWord<core::Bool10>}},
      {&TypeInfoOf<core::BoolJN>(), {"booljn", &StoreBoolWord<core::BoolJN>}},
      {&TypeInfoOf<core::Base64>(), {"", &StoreBase64}},
      {&TypeInfoOf<core::DateDE>(), {"date (DE)", &StoreParsed<core::DateDE, &core::ParseDateDE>}},
      {&TypeInfoOf<core::Currency>(), {"currency", &StoreParsed<core::Currency, &core::ParseCurrency>}},
      {&TypeInfoOf<core::CurrencyDE>(), {"currency (DE)", &StoreParsed<core::CurrencyDE, &core::ParseCurrencyDE>}},
      {&TypeInfoOf<core::ByteArray>(), {"", &StoreBytes<core::ByteArray>}},
      {&TypeInfoOf<core::Challenge>(), {"", &StoreBytes<core::Challenge>}},
      {&TypeInfoOf<core::JsonObject>(), {"jsonobject", &StoreJsonObject}},
  };
  return rules;
}

// Fills a list of texts from the ";"-separated parts of the cell, each trimmed.
void StoreTextList(MutView field, std::string_view text) {
  const TypeInfo& t = *field.type;
  t.listSetEmpty(field.data);
  while (true) {
    const std::size_t semicolon = text.find(';');
    As<std::string>(t.listAppend(field.data)) = std::string(core::TrimSpace(text.substr(0, semicolon)));
    if (semicolon == std::string_view::npos) break;
    text.remove_prefix(semicolon + 1);
  }
}

// Sets `field` from a cell's text; `stored` says the text is a number as a workbook stores it,
// which numeric members read without the grouping rules of typed text.
core::Status SetFromCell(MutView field, std::string_view cell, bool stored) {
  const std::string_view text = core::TrimSpace(cell);
  const TypeInfo& t = *field.type;
  if (text.empty() || text == "NULL") {
    t.clear(field.data);
    return {};
  }
  if (t.kind == Kind::List && &t.element() == &TypeInfoOf<std::string>()) {
    StoreTextList(field, text);
    return {};
  }
  const bool optional = t.kind == Kind::Optional;
  const TypeInfo& base = optional ? t.element() : t;
  const auto& rules = Rules();
  const auto found = rules.find(&base);
  if (found == rules.end()) {
    if (base.kind == Kind::String) return StoreText(optional ? t.boxEmplace(field.data) : field.data, text);
    return {};
  }
  const CellRule& rule = found->second;
  const std::string_view input = rule.integer && text.ends_with('.') ? text.substr(0, text.size() - 1) : text;
  const Converter convert = stored && rule.fromNumber != nullptr ? rule.fromNumber : rule.convert;
  const bool wasPresent = optional && t.boxGet(field.data) != nullptr;
  void* slot =
      optional ? (wasPresent ? const_cast<void*>(t.boxGet(field.data)) : t.boxEmplace(field.data)) : field.data;
  auto status = convert(slot, input);
  if (status) return {};
  if (optional && !wasPresent) t.clear(field.data);
  if (rule.kind.empty() || (rule.wrapOnlyWhenOptional && !optional)) return status;
  return core::Fail(core::Errorf("invalid %s format: '%s' - %w", rule.kind, input, status.error()));
}

}  // namespace

core::Result<bool> ParseBool(std::string_view text) {
  static constexpr std::array<std::string_view, 10> kTrue{"1",  "t",   "x",    "y",    "j",
                                                          "ja", "yes", "true", "wahr", "richtig"};
  static constexpr std::array<std::string_view, 9> kFalse{"0", "-", "f", "n", "no", "nein", "false", "nicht", "falsch"};
  const std::string word = core::ToLower(core::TrimSpace(text));
  if (std::ranges::find(kTrue, word) != kTrue.end()) return true;
  if (std::ranges::find(kFalse, word) != kFalse.end()) return false;
  return core::Fail(core::Errorf("invalid boolean value: %s", text));
}

core::Result<double> parseFloat(std::string_view text, int bits) {
  const std::string_view trimmed = core::TrimSpace(text);
  if (trimmed.empty()) return core::Fail(core::NewError("empty string"));
  std::string compact;
  compact.reserve(trimmed.size());
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    if (trimmed[i] == ' ') continue;
    if (trimmed.substr(i).starts_with("\xC2\xA0")) {
      ++i;
      continue;
    }
    compact += trimmed[i];
  }
  return ParseFloatText(Normalise(compact), bits);
}

core::Status Parse(MutView field, std::string_view cell) { return SetFromCell(field, cell, false); }

core::Status ParseNumber(MutView field, std::string_view number) { return SetFromCell(field, number, true); }

core::Status ParseDate(MutView field, const core::Time& when, std::string_view shown, std::string_view number) {
  const TypeInfo& t = *field.type;
  const bool optional = t.kind == Kind::Optional;
  const TypeInfo& base = optional ? t.element() : t;
  void* slot = nullptr;
  if (&base == &TypeInfoOf<core::Time>() || &base == &TypeInfoOf<core::DateDE>()) {
    slot = optional ? t.boxEmplace(field.data) : field.data;
  }
  if (&base == &TypeInfoOf<core::Time>()) {
    As<core::Time>(slot) = when;
    return {};
  }
  if (&base == &TypeInfoOf<core::DateDE>()) {
    As<core::DateDE>(slot) = core::DateDE(when);
    return {};
  }
  const bool text = base.kind == Kind::String || (t.kind == Kind::List && &t.element() == &TypeInfoOf<std::string>());
  return text ? Parse(field, shown) : ParseNumber(field, number);
}

}  // namespace dz::recordio
