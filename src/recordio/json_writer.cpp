#include "recordio/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "core/fmt.h"
#include "core/unicode.h"
#include "recordio/buffer_reserve.h"
#include "recordio/emptiness.h"
#include "recordio/key_plan.h"

namespace dz::recordio {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Which ASCII bytes a JSON string writes escaped.
constexpr std::array<bool, 128> kEscaped = [] {
  std::array<bool, 128> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
  for (char c : {'"', '\\', '<', '>', '&'}) table[static_cast<std::size_t>(c)] = true;
  return table;
}();

void AppendUnicodeEscape(std::string& out, char32_t r) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(r >> shift) & 0xF];
}

template <class N>
void AppendInteger(std::string& out, N v) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

core::Status AppendAny(std::string& out, const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
    case nlohmann::json::value_t::binary:
      out += "null";
      return {};
    case nlohmann::json::value_t::boolean:
      out += j.get<bool>() ? "true" : "false";
      return {};
    case nlohmann::json::value_t::number_integer:
      AppendInteger(out, j.get<std::int64_t>());
      return {};
    case nlohmann::json::value_t::number_unsigned:
      AppendInteger(out, j.get<std::uint64_t>());
      return {};
    case nlohmann::json::value_t::number_float:
      return AppendJSONFloat(out, j.get<double>(), 64);
    case nlohmann::json::value_t::string:
      AppendJSONString(out, j.get_ref<const std::string&>());
      return {};
    case nlohmann::json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : j) {
        if (!first) out += ',';
        first = false;
        if (auto st = AppendAny(out, item); !st) return st;
      }
      out += ']';
      return {};
    }
    case nlohmann::json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : j.items()) {
        if (!first) out += ',';
        first = false;
        AppendJSONString(out, key);
        out += ':';
        if (auto st = AppendAny(out, item); !st) return st;
      }
      out += '}';
      return {};
    }
  }
  return {};
}

core::Status AppendRecord(std::string& out, const TypeInfo& type, const void* record) {
  out += '{';
  bool first = true;
  for (const KeyedField& f : KeyedFields(type, Format::JSON)) {
    const ConstView member{&f.Type(), f.Of(record)};
    if (f.omitEmpty && IsOmittable(member, false)) continue;
    if (!first) out += ',';
    first = false;
    AppendJSONString(out, f.key);
    out += ':';
    if (auto st = AppendJSON(out, member); !st) return st;
  }
  out += '}';
  return {};
}

}  // namespace

void AppendJSONString(std::string& out, std::string_view s) {
  out += '"';
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (!kEscaped[b]) {
        ++i;
        continue;
      }
      out.append(s, start, i - start);
      switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: AppendUnicodeEscape(out, b);
      }
      start = ++i;
      continue;
    }
    std::size_t size = 0;
    const char32_t r = core::DecodeRune(s.substr(i), size);
    if ((r == core::kRuneError && size == 1) || r == 0x2028 || r == 0x2029) {
      out.append(s, start, i - start);
      if (r == core::kRuneError) {
        out += "\\ufffd";
      } else {
        AppendUnicodeEscape(out, r);
      }
      start = i + size;
    }
    i += size;
  }
  out.append(s, start, s.size() - start);
  out += '"';
}

core::Status AppendJSONFloat(std::string& out, double v, int bits) {
  if (std::isnan(v) || std::isinf(v)) {
    return core::Fail(core::Errorf("json: unsupported value: %s", core::Sprintf("%v", v)));
  }
  const double a = std::fabs(v);
  const bool exponent = a != 0 && (bits == 32 ? (static_cast<float>(a) < 1e-6f || static_cast<float>(a) >= 1e21f)
                                              : (a < 1e-6 || a >= 1e21));
  char buf[64];
  const auto res = bits == 32 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
                              : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::size_t n = static_cast<std::size_t>(res.ptr - buf);
  if (exponent) {
    // Go writes a two-digit negative exponent with one digit: 1e-07 becomes 1e-7.
    if (n >= 4 && buf[n - 4] == 'e' && buf[n - 3] == '-' && buf[n - 2] == '0') {
      buf[n - 2] = buf[n - 1];
      --n;
    }
    out.append(buf, n);
    return {};
  }
  // Lay the shortest digits out without an exponent.
  const std::string_view sci(buf, n);
  const std::size_t e = sci.find('e');
  int exp10 = 0;
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp10);
  std::string digits;
  std::size_t i = 0;
  if (sci[0] == '-') {
    out += '-';
    i = 1;
  }
  for (; i < e; ++i) {
    if (sci[i] != '.') digits += sci[i];
  }
  const int point = exp10 + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
  return {};
}

core::Status AppendJSON(std::string& out, ConstView value) {
  if (!value) {
    out += "null";
    return {};
  }
  const TypeInfo& t = *value.type;
  switch (t.kind) {
    case Kind::Bool:
      out += *static_cast<const bool*>(value.data) ? "true" : "false";
      return {};
    case Kind::Int:
      AppendInteger(out, t.loadInt(value.data));
      return {};
    case Kind::Uint:
      AppendInteger(out, t.loadUint(value.data));
      return {};
    case Kind::Float:
      return AppendJSONFloat(out, t.loadFloat(value.data), t.bits);
    case Kind::String:
      AppendJSONString(out, *static_cast<const std::string*>(value.data));
      return {};
    case Kind::Value:
      t.appendJSON(out, value.data);
      return {};
    case Kind::Record:
      return AppendRecord(out, t, value.data);
    case Kind::Optional:
    case Kind::Ref: {
      const void* held = t.boxGet(value.data);
      if (held == nullptr) {
        out += "null";
        return {};
      }
      return AppendJSON(out, ConstView{&t.element(), held});
    }
    case Kind::List: {
      if (t.listIsNull(value.data)) {
        out += "null";
        return {};
      }
      out += '[';
      const std::size_t n = t.size(value.data);
      for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out += ',';
        const std::size_t before = out.size();
        if (auto st = AppendJSON(out, ConstView{&t.element(), t.listAt(value.data, i)}); !st) return st;
        if (i == 0) ReserveForItems(out, out.size() - before + 1, n);
      }
      out += ']';
      return {};
    }
    case Kind::Map: {
      out += '{';
      bool first = true;
      core::Status status;
      ForEachEntry(value, [&](const std::string& key, const void* item) {
        if (!status) return;
        if (!first) out += ',';
        first = false;
        AppendJSONString(out, key);
        out += ':';
        status = AppendJSON(out, ConstView{&t.element(), item});
      });
      if (!status) return status;
      out += '}';
      return {};
    }
    case Kind::Any:
      return AppendAny(out, *static_cast<const nlohmann::json*>(value.data));
  }
  return {};
}

std::string IndentJSON(std::string_view compact, std::string_view indent) {
  std::string out;
  out.reserve(compact.size() + compact.size() / 2);
  std::string margin = "\n";  // a line break and the indentation of the current depth
  bool needIndent = false;
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        break;
      case '{':
      case '[':
        if (needIndent) out += margin;
        out += c;
        margin += indent;
        needIndent = true;
        break;
      case '}':
      case ']':
        margin.resize(margin.size() - indent.size());
        if (needIndent) {
          needIndent = false;
        } else {
          out += margin;
        }
        out += c;
        break;
      case ',':
        out += c;
        out += margin;
        break;
      case ':':
        out += ": ";
        break;
      default: {
        if (needIndent) {
          out += margin;
          needIndent = false;
        }
        if (c != '"') {
          out += c;
          break;
        }
        // Copy the whole string, escapes included, up to its closing quote.
        std::size_t end = i + 1;
        while (end < compact.size() && compact[end] != '"') end += compact[end] == '\\' ? 2 : 1;
        end = std::min(end, compact.size() - 1);
        out.append(compact, i, end - i + 1);
        i = end;
      }
    }
  }
  return out;
}

core::Result<std::string> ToJSON(ConstView value) {
  std::string out;
  if (auto st = AppendJSON(out, value); !st) return core::Fail(st.error());
  return out;
}

core::Result<std::string> ToIndentedJSON(ConstView value) {
  auto compact = ToJSON(value);
  if (!compact) return compact;
  return IndentJSON(*compact);
}

}  // namespace dz::recordio
