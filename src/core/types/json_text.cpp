/*
 * Writes JSON text by hand, escaping strings and formatting floats to one fixed set of rules.
 * AppendJSONValue walks a parsed value recursively. It hands texts and keys to AppendJSONString
 * and floats to AppendJSONFloat, and writes integers exactly. AppendJSONString copies runs of
 * unescaped bytes in one piece and writes escapes between them.
 */
#include "core/types/json_text.h"

#include <charconv>
#include <cmath>

#include "core/unicode.h"

namespace dz::core {

namespace {

constexpr std::string_view kHex = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(code >> shift) & 15]);
}

}  // namespace

void AppendJSONString(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t plainStart = 0;
  std::size_t i = 0;
  // Copies the unescaped bytes from plainStart up to end in one append.
  auto flushPlain = [&](std::size_t end) { out.append(text.substr(plainStart, end - plainStart)); };
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      // Printable ASCII stays in the current run, except the quote, the backslash, '<', '>' and
      // '&'.
      if (b >= 0x20 && b != '"' && b != '\\' && b != '<' && b != '>' && b != '&') {
        ++i;
        continue;
      }
      flushPlain(i);
      switch (b) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          AppendUnicodeEscape(out, b);
          break;
      }
      // The next plain run begins after the byte just escaped.
      plainStart = ++i;
      continue;
    }
    std::size_t size = 0;
    const char32_t r = DecodeRune(text.substr(i), size);
    if ((r == kRuneError && size == 1) || r == 0x2028 || r == 0x2029) {
      flushPlain(i);
      AppendUnicodeEscape(out, r == kRuneError ? 0xFFFD : static_cast<unsigned>(r));
      i += size;
      plainStart = i;
      continue;
    }
    // Valid multi-byte characters stay in the plain run.
    i += size;
  }
  flushPlain(i);
  out.push_back('"');
}

void AppendJSONFloat(std::string& out, double value, int bits) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The shortest digits that read back as the same value, from the exponent form.
  char buffer[64];
  // Scientific to_chars gives the shortest digits that read back as the value. For 32 bits it
  // converts to float first, so 0.1 gives "1e-01" and not the longer double digits.
  const auto [end, ec] =
      bits == 32
          ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value), std::chars_format::scientific)
          : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = text.find('e');
  const bool negative = text.front() == '-';
  std::string digits;
  // The mantissa digits are taken without sign or point, so "-1.25e+02" gives digits "125",
  // negative and exponent 2.
  for (const char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
    if (c != '.') digits.push_back(c);
  int exponent = 0;
  // The '+' is skipped because from_chars takes no plus sign.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);

  const double magnitude = bits == 32 ? std::fabs(static_cast<double>(static_cast<float>(value))) : std::fabs(value);
  if (negative) out.push_back('-');
  // Zero never takes exponent form.
  const bool exponentForm =
      bits == 32 ? magnitude != 0 && (static_cast<float>(magnitude) < 1e-6f || static_cast<float>(magnitude) >= 1e21f)
                 : magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
  if (exponentForm) {
    // Exponent form with at least two exponent digits, except below 1e-6 where one suffices.
    out.push_back(digits.front());
    if (digits.size() > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    // For example, 1.5e-7 has digits "15" and exponent -7, which gives "1.5e-7".
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    const int absExponent = exponent < 0 ? -exponent : exponent;
    if (exponent >= 0 && absExponent < 10) out.push_back('0');
    out += std::to_string(absExponent);
    return;
  }
  // Plain form: the digits placed around the decimal point, padded with zeros.
  const int pointAt = exponent + 1;  // digits before the point
  // For 0.00125, the digits are "125" and the exponent is -3, so pointAt is -2 and the output is
  // "0.00125".
  if (pointAt <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-pointAt), '0');
    out += digits;
  } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(pointAt) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(pointAt));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(pointAt));
  }
}

void AppendJSONValue(std::string& out, const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::object: {
      out.push_back('{');
      bool first = true;
      // nlohmann::json keeps object members in a std::map, so keys come out in ascending order.
      for (const auto& [key, member] : value.items()) {
        if (!first) out.push_back(',');
        first = false;
        AppendJSONString(out, key);
        out.push_back(':');
        AppendJSONValue(out, member);
      }
      out.push_back('}');
      return;
    }
    case Type::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& element : value) {
        if (!first) out.push_back(',');
        first = false;
        AppendJSONValue(out, element);
      }
      out.push_back(']');
      return;
    }
    case Type::string:
      AppendJSONString(out, value.get_ref<const std::string&>());
      return;
    case Type::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Type::number_integer:
      out += std::to_string(value.get<std::int64_t>());
      return;
    case Type::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      return;
    case Type::number_float:
      // Floats are always written with 64 bits here.
      AppendJSONFloat(out, value.get<double>());
      return;
    // Null, and kinds with no JSON form such as binary or discarded, are written as null.
    default:
      out += "null";
      return;
  }
}

}  // namespace dz::core
