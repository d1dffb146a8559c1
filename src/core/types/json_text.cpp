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
  auto flushPlain = [&](std::size_t end) { out.append(text.substr(plainStart, end - plainStart)); };
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (b >= 0x20 && b != '"' && b != '\\' && b != '<' && b != '>' && b != '&') {
        ++i;
        continue;
      }
      flushPlain(i);
      switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: AppendUnicodeEscape(out, b); break;
      }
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
    i += size;
  }
  flushPlain(i);
  out.push_back('"');
}

void AppendJSONFloat(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  const double magnitude = std::fabs(value);
  const bool exponentForm = magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       exponentForm ? std::chars_format::scientific : std::chars_format::fixed);
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  if (!exponentForm) {
    out.append(text);
    return;
  }
  // Drop the leading zero of a two-digit negative exponent: 1e-07 becomes 1e-7.
  const std::size_t n = text.size();
  if (n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') {
    out.append(text.substr(0, n - 2));
    out.push_back(text[n - 1]);
    return;
  }
  out.append(text);
}

void AppendJSONValue(std::string& out, const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::object: {
      out.push_back('{');
      bool first = true;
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
    case Type::string: AppendJSONString(out, value.get_ref<const std::string&>()); return;
    case Type::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Type::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
    case Type::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
    case Type::number_float: AppendJSONFloat(out, value.get<double>()); return;
    default: out += "null"; return;
  }
}

}  // namespace dz::core
