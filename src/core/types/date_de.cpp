/*
 * Formats and reads the German date type. String chooses a date-only layout at exact UTC midnight
 * and a date-and-time layout otherwise. Reading trims the text and goes through ParseDateDE, which
 * calls the general ParseTime, so any text ParseTime accepts is read, not only the German form.
 * Empty text and null store the zero time, which String turns back into empty text.
 */
#include "core/types/date_de.h"

#include "core/types/json_text.h"
#include "core/types/parse_time.h"
#include "core/types/time_layout.h"
#include "core/unicode.h"

namespace dz::core {

std::string DateDE::String() const {
  if (IsZero()) return {};
  const CivilTime c = UTC().Civil();
  // Nanoseconds count too: half a second after midnight is not midnight, so the longer layout is
  // used.
  const bool midnight = c.hour == 0 && c.minute == 0 && c.second == 0 && c.nanosecond == 0;
  return Format(midnight ? "02.01.2006" : "02.01.2006 15:04:05");
}

Status DateDE::parseFromString(std::string_view text) {
  text = TrimSpace(text);
  if (text.empty()) {
    FromTime(Time());
    return {};
  }
  auto parsed = ParseDateDE(text);
  if (!parsed) return Fail(parsed.error());
  *this = *parsed;
  return {};
}

Result<DateDE> ParseDateDE(std::string_view text) {
  auto parsed = ParseTime(text);
  if (!parsed) return Fail(parsed.error());
  return DateDE(*parsed);
}

std::optional<Time> ToTimePtr(const std::optional<DateDE>& d) {
  if (!d) return std::nullopt;
  return d->ToTime();
}

std::optional<DateDE> ToDateDEPtr(const std::optional<Time>& t) {
  if (!t) return std::nullopt;
  return DateDE(*t);
}

void ValueTraits<DateDE>::AppendJSON(std::string& out, const DateDE& v) { AppendJSONString(out, v.String()); }

Status ValueTraits<DateDE>::ReadJSON(DateDE& v, const JsonToken& token) {
  switch (token.kind) {
    case JsonToken::Kind::Null:
      // Null goes through parseFromString with empty text and so stores the zero time.
      return v.parseFromString({});
    case JsonToken::Kind::String:
      return v.parseFromString(token.text);
    case JsonToken::Kind::Number:
      // Unix milliseconds, as a point in time reads them; any other number is no date.
      if (auto st = ValueTraits<Time>::ReadJSON(v, token)) return st;
      // When Time's reader fails, its error is dropped in favour of a type error that names a
      // date.
      return Fail(JsonTypeError(token, Noun.one));
    default:
      return Fail(JsonTypeError(token, Noun.one));
  }
}

Status ValueTraits<DateDE>::ReadYAML(DateDE& v, const YamlToken& token) {
  switch (token.kind) {
    case YamlToken::Kind::Null:
      v.FromTime(Time());
      return {};
    case YamlToken::Kind::Scalar: {
      // Unlike parseFromString, the YAML scalar is not trimmed before this empty check.
      if (token.text.empty()) {
        v.FromTime(Time());
        return {};
      }
      auto parsed = ParseDateDE(token.text);
      if (!parsed) return Fail(parsed.error());
      v = *parsed;
      return {};
    }
    default:
      return Fail(YamlTypeError(token, Noun.one));
  }
}

}  // namespace dz::core
