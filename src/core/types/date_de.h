#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/types/time.h"

namespace dz::core {

// A Time written in German notation, day.month.year, with the time of day unless it is exactly
// midnight UTC. Everything else behaves as the embedded Time.
class DateDE : public Time {
 public:
  // The type name printed by %T.
  static constexpr std::string_view TypeName = "types.DateDE";

  // The zero time.
  DateDE() = default;
  // Holds `t`.
  explicit DateDE(const Time& t) : Time(t) {}

  // The embedded Time.
  Time ToTime() const { return *this; }
  // Stores `t`.
  void FromTime(const Time& t) { static_cast<Time&>(*this) = t; }

  // The empty text for the zero time; "04.08.2024" at exactly midnight UTC; else
  // "04.08.2024 22:00:00", always in UTC.
  std::string String() const;

  // Trims white space; empty text stores the zero time; else stores ParseDateDE of the text
  // or returns its error, leaving the value as it was.
  Status parseFromString(std::string_view text);
};

// ParseTime of the text, as a DateDE.
Result<DateDE> ParseDateDE(std::string_view text);
// The embedded Time of a present DateDE; absent stays absent.
std::optional<Time> ToTimePtr(const std::optional<DateDE>& d);
// A DateDE holding a present Time; absent stays absent.
std::optional<DateDE> ToDateDEPtr(const std::optional<Time>& t);

// DateDE in every record format: its German text everywhere; numbers read as Time does.
template <>
struct ValueTraits<DateDE> {
  static constexpr std::string_view Name = DateDE::TypeName;
  static constexpr ValueNoun Noun{"date", "dates"};
  static std::string Text(const DateDE& v) { return v.String(); }
  static void AppendJSON(std::string& out, const DateDE& v);
  static nlohmann::json YAML(const DateDE& v) { return v.String(); }
  static std::string XML(const DateDE& v) { return v.String(); }
  static Status ReadJSON(DateDE& v, const JsonToken& token);
  static Status ReadYAML(DateDE& v, const YamlToken& token);
  static Status ReadXML(DateDE& v, std::string_view text) { return v.parseFromString(text); }
  static Status ReadText(DateDE& v, std::string_view text) { return v.parseFromString(text); }
  static bool IsEmpty(const DateDE& v) { return v.IsEmpty(); }
};

}  // namespace dz::core
