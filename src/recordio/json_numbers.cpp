#include "recordio/json_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/terminal_text.h"
#include "core/types/mismatch_text.h"
#include "recordio/json_scan.h"
#include "recordio/type_words.h"

namespace dz::recordio {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `c` ends a literal outside texts: white space, a structural character or a quote.
bool EndsLiteral(char c) { return IsJSONSpace(c) || std::string_view(",:[]{}\"").find(c) != std::string_view::npos; }

// Whether `literal` is a number as JSON writes one: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJSONNumber(std::string_view literal) {
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t start = at;
    while (at < literal.size() && IsDigit(literal[at])) ++at;
    return at > start;
  };
  if (at < literal.size() && literal[at] == '-') ++at;
  if (at < literal.size() && literal[at] == '0') {
    ++at;
  } else if (!digits()) {
    return false;
  }
  if (at < literal.size() && literal[at] == '.') {
    ++at;
    if (!digits()) return false;
  }
  if (at < literal.size() && (literal[at] == 'e' || literal[at] == 'E')) {
    ++at;
    if (at < literal.size() && (literal[at] == '+' || literal[at] == '-')) ++at;
    if (!digits()) return false;
  }
  return at == literal.size();
}

// Whether a JSON number is beyond what the parser reads: a whole number outside the 64-bit
// integers (signed when negative, else unsigned), or a number beyond the range of a double.
bool BeyondParserRange(std::string_view number) {
  const char* end = number.data() + number.size();
  if (number.find_first_of(".eE") == std::string_view::npos) {
    std::int64_t negative = 0;
    std::uint64_t positive = 0;
    return number.starts_with('-') ? std::from_chars(number.data(), end, negative).ec != std::errc()
                                   : std::from_chars(number.data(), end, positive).ec != std::errc();
  }
  return std::isinf(std::strtod(std::string(number).c_str(), nullptr));
}

}  // namespace

core::Result<MarkedNumbers> MarkNumbersBeyondRange(std::string_view text) {
  MarkedNumbers marked;
  if (text.find("\\u0001") != std::string_view::npos) {
    marked.text = text;
    return marked;
  }
  marked.text.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = at + 1;
    if (text[at] == '"') {
      end = std::min(JSONValueEnd(text, at), text.size());
    } else if (text[at] == '-' || IsDigit(text[at])) {
      while (end < text.size() && !EndsLiteral(text[end])) ++end;
      const std::string_view literal = text.substr(at, end - at);
      if (!IsJSONNumber(literal)) {
        return core::Fail(
            core::UnreadableTextError(core::Abbreviate(literal, core::kNumberCharacters), NumberWords(64)));
      }
      if (BeyondParserRange(literal)) {
        if (marked.first.empty()) marked.first = literal;
        marked.text += "\"\\u0001";
        marked.text.append(literal);
        marked.text += '"';
        at = end;
        continue;
      }
    }
    marked.text.append(text.substr(at, end - at));
    at = end;
  }
  return marked;
}

}  // namespace dz::recordio
