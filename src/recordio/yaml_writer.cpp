/*
 * Writes values and JSON as block YAML, and picks for each text the quoting style that reads back
 * as the same string. PlainScalarReadsAsOtherType and the LooksLike checks find texts that older
 * or newer YAML readers would take as null, a boolean, a number or a timestamp. ChooseStyle adds
 * indicator and character checks to that and picks plain, single-quoted or double-quoted output,
 * which AppendYAMLString then writes. Emitter walks a ConstView or a nlohmann::json recursively,
 * passing a Position and an indentation down, so each scalar or collection starts where its
 * parent's key or dash left the line. AppendYAML, ToYAML and JSONToYAML each build one Emitter per
 * document.
 */
#include "recordio/yaml_writer.h"

#include <array>
#include <vector>

#include "core/fmt.h"
#include "core/hex.h"
#include "core/unicode.h"
#include "recordio/buffer_reserve.h"
#include "recordio/emptiness.h"
#include "recordio/key_plan.h"
#include "recordio/number_text.h"

namespace dz::recordio {
namespace {

// Blanks added per nesting level. Open also relies on it under a dash: the dash plus kIndent - 1
// blanks reaches the next level's column.
constexpr int kIndent = 4;

// Empty text fails, so a bare prefix such as "0x" with no digits is not taken as a number.
bool AllOf(std::string_view s, bool (*pred)(char)) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!pred(c)) return false;
  }
  return true;
}

std::string_view StripSign(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  return s;
}

// An integer in any notation YAML readers accept (decimal, 0x, 0o, 0b, with a sign).
bool LooksLikeInteger(std::string_view s) {
  s = StripSign(s);
  // The text must be longer than two characters, so a prefix has at least one digit after it; "0x"
  // alone falls through to the decimal check and fails on 'x'. Example: "-0o17" loses its sign,
  // shows 'o', and "17" is checked as octal.
  if (s.size() > 2 && s[0] == '0') {
    const char p = s[1];
    const std::string_view digits = s.substr(2);
    if (p == 'x' || p == 'X') return AllOf(digits, core::IsHexDigit);
    if (p == 'o' || p == 'O') return AllOf(digits, [](char c) { return c >= '0' && c <= '7'; });
    if (p == 'b' || p == 'B') return AllOf(digits, [](char c) { return c == '0' || c == '1'; });
  }
  return AllOf(s, core::IsAsciiDigit);
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool LooksLikeFloat(std::string_view s) {
  s = StripSign(s);
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && core::IsAsciiDigit(s[i])) ++i;
    return i - start;
  };
  // There are two shapes. A leading dot needs digits after it (".5"), while digits first may take
  // a dot with or without more digits ("1." and "1.5"). A lone "." fails.
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  } else {
    if (digits() == 0) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      digits();
    }
  }
  // An exponent marker needs at least one digit after it, so "1e" and "1e+" fail while "1e5"
  // passes.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

// Sexagesimal numbers such as 1:20 or 190:20:30.15.
bool LooksLikeBase60(std::string_view s) {
  s = StripSign(s);
  // Example "190:20:30.15": the leading run takes "190", each ':' group takes one or two digits,
  // and ".15" is the fraction.
  if (s.empty() || !core::IsAsciiDigit(s[0])) return false;
  std::size_t i = 0;
  while (i < s.size() && (core::IsAsciiDigit(s[i]) || s[i] == '_')) ++i;
  int groups = 0;
  while (i < s.size() && s[i] == ':') {
    ++i;
    std::size_t n = 0;
    while (i < s.size() && core::IsAsciiDigit(s[i]) && n < 2) ++i, ++n;
    // A two-digit group must stay below 60, which is checked on its first digit: "1:59" passes and
    // "1:60" fails. A ':' with no digit after it fails.
    if (n == 0 || (n == 2 && s[i - 2] > '5')) return false;
    ++groups;
  }
  // At least one ':' group is needed, so a bare digit run is left to the integer check.
  if (groups == 0) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && (core::IsAsciiDigit(s[i]) || s[i] == '_')) ++i;
  }
  return i == s.size();
}

// Dates and times as YAML timestamps: 2006-1-2, optionally with a time and zone.
bool LooksLikeTimestamp(std::string_view s) {
  std::size_t i = 0;
  // Reads at most maxDigits digits and succeeds when at least minDigits were read, so number(0,
  // 64) always succeeds and only skips a fraction.
  const auto number = [&](std::size_t minDigits, std::size_t maxDigits) {
    const std::size_t start = i;
    while (i < s.size() && core::IsAsciiDigit(s[i]) && i - start < maxDigits) ++i;
    return i - start >= minDigits;
  };
  const auto expect = [&](char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  };
  // The date is four year digits, then a one- or two-digit month and day, so "2006-1-2" passes;
  // the text may end there.
  if (!number(4, 4) || !expect('-') || !number(1, 2) || !expect('-') || !number(1, 2)) return false;
  if (i == s.size()) return true;
  // A time follows either a 'T' or a run of blanks, as in "2001-12-14 21:59:43.10 -5".
  if (s[i] == 'T' || s[i] == 't') {
    ++i;
  } else {
    if (s[i] != ' ' && s[i] != '\t') return false;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  }
  if (!number(1, 2) || !expect(':') || !number(2, 2) || !expect(':') || !number(2, 2)) return false;
  if (expect('.')) number(0, 64);
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  // With nothing left, or after a 'Z', the text must end: "...05Z" passes and "...05Zx" fails.
  if (i == s.size() || expect('Z')) return i == s.size();
  if (s[i] != '+' && s[i] != '-') return false;
  ++i;
  // A zone offset is one or two hour digits with an optional ":MM", so both "-5" and "+05:00"
  // pass.
  if (!number(1, 2)) return false;
  if (expect(':') && !number(2, 2)) return false;
  return i == s.size();
}

}  // namespace

bool PlainScalarReadsAsOtherType(std::string_view s) {
  // An empty plain scalar reads as null.
  if (s.empty()) return true;
  // Every null, boolean, number and timestamp form starts with one of these characters.
  static constexpr std::string_view kStarts = "0123456789+-.~<nNtTfFyYoO";
  // A cheap filter: "hello" stops here without running any of the checks below.
  if (kStarts.find(s.front()) == std::string_view::npos) return false;
  static constexpr std::array<std::string_view, 36> kWords = {
      "",    "~",   "null", "Null", "NULL", "true", "True", "TRUE", "false", "False", "FALSE", "y",
      "Y",   "yes", "Yes",  "YES",  "n",    "N",    "no",   "No",   "NO",    "on",    "On",    "ON",
      "off", "Off", "OFF",  ".inf", ".Inf", ".INF", ".nan", ".NaN", ".NAN",  "<<",    "+.inf", "-.inf"};
  for (std::string_view w : kWords) {
    if (s == w) return true;
  }
  if (s == "+.Inf" || s == "+.INF" || s == "-.Inf" || s == "-.INF") return true;
  if (s.find('_') == std::string_view::npos) {
    return LooksLikeInteger(s) || LooksLikeFloat(s) || LooksLikeBase60(s) || LooksLikeTimestamp(s);
  }
  // Underscores are dropped before the integer and float checks, because older readers accept them
  // as digit separators: "1_000" is checked as "1000" and reported as another type.
  std::string plain;
  plain.reserve(s.size());
  for (char c : s) {
    if (c != '_') plain += c;
  }
  return LooksLikeInteger(plain) || LooksLikeFloat(plain) || LooksLikeBase60(s) || LooksLikeTimestamp(s);
}

namespace {

// Newline is the only control character inside this set. Tab, the other C0 controls, the
// surrogates and 0xFEFF fall outside it, so ChooseStyle double-quotes texts that hold them.
bool IsPrintableRune(char32_t r) {
  return r == 0x0A || (r >= 0x20 && r <= 0x7E) || r == 0x85 || (r >= 0xA0 && r <= 0xD7FF) ||
         (r >= 0xE000 && r <= 0xFFFD && r != 0xFEFF) || (r >= 0x10000 && r <= 0x10FFFF);
}

// A line break would not read back unchanged in a plain or single-quoted scalar, so ChooseStyle
// sends such text to double quotes, even though newline counts as printable.
bool IsBreakRune(char32_t r) { return r == '\n' || r == '\r' || r == 0x85 || r == 0x2028 || r == 0x2029; }

enum class Style { Plain, Single, Double };

Style ChooseStyle(std::string_view s) {
  // Texts that would read as null, a boolean, a number or a timestamp go double-quoted. The empty
  // text also ends here, so the front() and back() calls below always have a character.
  if (PlainScalarReadsAsOtherType(s)) return Style::Double;
  // Leading or trailing blanks would be dropped on reading, and "---" or "..." at a line start
  // mark document boundaries, so all of these need quotes.
  bool plainAllowed = !s.starts_with("---") && !s.starts_with("...") && s.front() != ' ' && s.back() != ' ';
  switch (s.front()) {
    case '#':
    case ',':
    case '[':
    case ']':
    case '{':
    case '}':
    case '&':
    case '*':
    case '!':
    case '|':
    case '>':
    case '\'':
    case '"':
    case '%':
    case '@':
    case '`':
      plainAllowed = false;
      break;
    case '?':
    case ':':
    case '-':
      // '?', ':' and '-' act as indicators only when alone or before a blank: "-x" stays plain,
      // while "- x" and "-" get single quotes. Numbers such as "-1" were already caught above.
      if (s.size() == 1 || s[1] == ' ') plainAllowed = false;
      break;
    default:
      break;
  }
  // 0: a printable ASCII byte without meaning here; 1: ':' or '#'; 2: anything else.
  static constexpr std::array<unsigned char, 256> kClass = [] {
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = b >= 0x20 && b < 0x7F ? 0 : 2;
    table[':'] = table['#'] = 1;
    return table;
  }();
  // Scans by byte class. Ordinary ASCII is skipped, ':' and '#' are judged in context, and
  // anything else is decoded as UTF-8 and may force double quotes; that choice returns at once and
  // so wins over single quotes.
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const unsigned char cls = kClass[b];
    if (cls == 0) {
      ++i;
      continue;
    }
    if (cls == 1) {
      // ": " or a final ':' would start a mapping value, and " #" would start a comment. So "a:b"
      // and "a#b" stay plain, while "a: b" and "a #b" get single quotes. Position 0 was already
      // handled by the switch.
      if (i > 0 && ((b == ':' && (i + 1 == s.size() || s[i + 1] == ' ')) || (b == '#' && s[i - 1] == ' '))) {
        plainAllowed = false;
      }
      ++i;
      continue;
    }
    std::size_t size = 1;
    const char32_t r = b < 0x80 ? b : core::DecodeRune(s.substr(i), size);
    // An undecodable byte, a non-printable character or a line break can only be written as a
    // double-quoted escape; tab ends up here because IsPrintableRune leaves it out.
    if ((r == core::kRuneError && size == 1) || !IsPrintableRune(r) || IsBreakRune(r)) return Style::Double;
    i += size;
  }
  return plainAllowed ? Style::Plain : Style::Single;
}

// Writes `digits` hex digits, most significant nibble first: r = 0x1F with digits 2 uses shifts 4
// and 0, giving "\x1F".
void AppendHexEscape(std::string& out, char prefix, char32_t r, int digits) {
  out += '\\';
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += "0123456789ABCDEF"[(r >> shift) & 0xF];
}

void AppendDoubleQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    // Copies runs of printable ASCII other than '"' and '\' in one append; only the byte that
    // stops the run is decoded.
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) < 0x7F &&
           s[i] != '"' && s[i] != '\\') {
      ++i;
    }
    out.append(s, start, i - start);
    if (i == s.size()) break;
    std::size_t size = 0;
    char32_t r = core::DecodeRune(s.substr(i), size);
    i += size;
    if (r == '"' || r == '\\') {
      out += '\\';
      out += static_cast<char>(r);
      continue;
    }
    // Other printable characters go out as UTF-8, except line breaks and 0xFEFF, which get escapes
    // below.
    if (IsPrintableRune(r) && !IsBreakRune(r) && r != 0xFEFF) {
      core::AppendRune(out, r);
      continue;
    }
    switch (r) {
      case 0x00:
        out += "\\0";
        break;
      case 0x07:
        out += "\\a";
        break;
      case 0x08:
        out += "\\b";
        break;
      case 0x09:
        out += "\\t";
        break;
      case 0x0A:
        out += "\\n";
        break;
      case 0x0B:
        out += "\\v";
        break;
      case 0x0C:
        out += "\\f";
        break;
      case 0x0D:
        out += "\\r";
        break;
      case 0x1B:
        out += "\\e";
        break;
      case 0x85:
        out += "\\N";
        break;
      case 0x2028:
        out += "\\L";
        break;
      case 0x2029:
        out += "\\P";
        break;
      default:
        if (r <= 0xFF) {
          AppendHexEscape(out, 'x', r, 2);
        } else if (r <= 0xFFFF) {
          AppendHexEscape(out, 'u', r, 4);
        } else {
          AppendHexEscape(out, 'U', r, 8);
        }
    }
  }
  out += '"';
}

std::string FloatText(double v, int bits) {
  // 32-bit values are narrowed to float before formatting, so the text shows the float's own
  // digits rather than those of the widened double.
  const std::string s = bits == 32 ? core::Sprintf("%v", static_cast<float>(v)) : core::Sprintf("%v", v);
  if (s == "+Inf") return ".inf";
  if (s == "-Inf") return "-.inf";
  if (s == "NaN") return ".nan";
  return s;
}

// Where the value being written stands.
enum class Position { Top, AfterKey, AfterDash };

// Writes block YAML: mappings and sequences nested by four blanks, a collection
// under a sequence dash starting on the dash's line.
class Emitter {
 public:
  // An emitter appending to `out` that offers it to `spill`, when there is one, after each item
  // of a top-level list.
  explicit Emitter(std::string& out, TextSpill* spill = nullptr) : out_(out), spill_(spill) {}

  // The first failure of the spill, if any.
  const core::Status& Spilled() const { return spilled_; }

  // Writes v at pos. Scalars go through Scalar or StringScalar, optional and reference boxes
  // through their held element or "null", and lists, maps and records as block collections one
  // level deeper. Empty collections become "[]" or "{}", so no empty block is ever opened.
  void Value(ConstView v, Position pos, int indent) {
    const TypeInfo& t = *v.type;
    switch (t.kind) {
      case Kind::Bool:
        Scalar(pos, *static_cast<const bool*>(v.data) ? "true" : "false");
        return;
      case Kind::Int:
        Scalar(pos, IntegerText(t.loadInt(v.data)));
        return;
      case Kind::Uint:
        Scalar(pos, IntegerText(t.loadUint(v.data)));
        return;
      case Kind::Float:
        Scalar(pos, FloatText(t.loadFloat(v.data), t.bits));
        return;
      case Kind::String:
        StringScalar(pos, *static_cast<const std::string*>(v.data));
        return;
      case Kind::Value:
        Json(t.yaml(v.data), pos, indent);
        return;
      case Kind::Any:
        Json(*static_cast<const nlohmann::json*>(v.data), pos, indent);
        return;
      case Kind::Optional:
      case Kind::Ref:
        if (const void* held = t.boxGet(v.data)) {
          Value(ConstView{&t.element(), held}, pos, indent);
        } else {
          Scalar(pos, "null");
        }
        return;
      case Kind::List: {
        const std::size_t n = t.size(v.data);
        if (n == 0) {
          Scalar(pos, "[]");
          return;
        }
        const int inner = Open(pos, indent);
        for (std::size_t i = 0; i < n; ++i) {
          const std::size_t before = out_.size();
          Dash(inner);
          Value(ConstView{&t.element(), t.listAt(v.data, i)}, Position::AfterDash, inner);
          // Only the items of a top-level list are offered to the spill. Once an offer fails, the
          // failure stays in spilled_ and no further offers are made.
          if (spill_ != nullptr && pos == Position::Top) {
            if (spilled_) spilled_ = spill_->Offer(out_);
          } else if (i == 0) {
            // Without spilling, the first item's written size and the item count go to
            // ReserveForItems, once per list.
            ReserveForItems(out_, out_.size() - before, n);
          }
        }
        return;
      }
      case Kind::Map: {
        if (t.size(v.data) == 0) {
          Scalar(pos, "{}");
          return;
        }
        const int inner = Open(pos, indent);
        ForEachEntry(v, [&](const std::string& key, const void* item) {
          Key(key, inner);
          Value(ConstView{&t.element(), item}, Position::AfterKey, inner);
        });
        return;
      }
      case Kind::Record: {
        // Fields are gathered first, so a record whose members are all omitted writes "{}" instead
        // of opening an empty block.
        std::vector<std::pair<const KeyedField*, ConstView>> fields;
        for (const KeyedField& f : KeyedFields(t, Format::YAML)) {
          const ConstView member{&f.Type(), f.Of(v.data)};
          // A field marked omitEmpty is left out when IsOmittable judges its value empty.
          if (!f.omitEmpty || !IsOmittable(member, true)) fields.emplace_back(&f, member);
        }
        if (fields.empty()) {
          Scalar(pos, "{}");
          return;
        }
        const int inner = Open(pos, indent);
        for (const auto& [f, member] : fields) {
          Key(f->key, inner);
          Value(member, Position::AfterKey, inner);
        }
        return;
      }
    }
  }

  // Uses the same layout as Value, but for JSON: null, discarded and binary values all write
  // "null", and empty arrays and objects write "[]" and "{}".
  void Json(const nlohmann::json& j, Position pos, int indent) {
    switch (j.type()) {
      case nlohmann::json::value_t::null:
      case nlohmann::json::value_t::discarded:
      case nlohmann::json::value_t::binary:
        Scalar(pos, "null");
        return;
      case nlohmann::json::value_t::boolean:
        Scalar(pos, j.get<bool>() ? "true" : "false");
        return;
      case nlohmann::json::value_t::number_integer:
        Scalar(pos, IntegerText(j.get<std::int64_t>()));
        return;
      case nlohmann::json::value_t::number_unsigned:
        Scalar(pos, IntegerText(j.get<std::uint64_t>()));
        return;
      case nlohmann::json::value_t::number_float:
        Scalar(pos, FloatText(j.get<double>(), 64));
        return;
      case nlohmann::json::value_t::string:
        StringScalar(pos, j.get_ref<const std::string&>());
        return;
      case nlohmann::json::value_t::array: {
        if (j.empty()) {
          Scalar(pos, "[]");
          return;
        }
        const int inner = Open(pos, indent);
        for (const auto& item : j) {
          Dash(inner);
          Json(item, Position::AfterDash, inner);
        }
        return;
      }
      case nlohmann::json::value_t::object: {
        if (j.empty()) {
          Scalar(pos, "{}");
          return;
        }
        const int inner = Open(pos, indent);
        for (const auto& [key, item] : j.items()) {
          Key(key, inner);
          Json(item, Position::AfterKey, inner);
        }
        return;
      }
    }
  }

 private:
  // Starts a line at `column`, unless the line was already started by a sequence dash.
  void StartLine(int column) {
    // Open(AfterDash) has already written the dash and its blanks, so the first key or dash of the
    // nested collection continues that line. Clearing the flag makes later entries start lines of
    // their own.
    if (inlinePending_) {
      inlinePending_ = false;
      return;
    }
    out_.append(static_cast<std::size_t>(column), ' ');
  }

  // Keys are quoted by the same rules as values, so a key such as "123" or "a: b" reads back as
  // the same text.
  void Key(std::string_view key, int column) {
    StartLine(column);
    AppendYAMLString(out_, key);
    out_ += ':';
  }

  void Dash(int column) {
    StartLine(column);
    out_ += '-';
  }

  // Opens a non-empty block collection at `pos`; returns the column of its entries.
  int Open(Position pos, int indent) {
    // Top-level entries start at column 0. After a key, the block starts on a new line one level
    // deeper. After a dash at column 4, the three blanks put "a" of "-   a: 1" at column 8, the
    // column that later entries also get.
    switch (pos) {
      case Position::Top:
        return 0;
      case Position::AfterKey:
        out_ += '\n';
        return indent + kIndent;
      case Position::AfterDash:
        out_.append(kIndent - 1, ' ');
        inlinePending_ = true;
        return indent + kIndent;
    }
    return indent;
  }

  void Scalar(Position pos, std::string_view text) {
    if (pos != Position::Top) out_ += ' ';
    out_ += text;
    out_ += '\n';
  }

  void StringScalar(Position pos, std::string_view text) {
    if (pos != Position::Top) out_ += ' ';
    AppendYAMLString(out_, text);
    out_ += '\n';
  }

  std::string& out_;
  TextSpill* spill_;
  core::Status spilled_;
  bool inlinePending_ = false;
};

}  // namespace

// Single quotes only double the embedded quotes: "it's" becomes 'it''s'. ChooseStyle picks this
// style only for printable texts without line breaks, which single quotes carry unchanged.
void AppendYAMLString(std::string& out, std::string_view s) {
  switch (ChooseStyle(s)) {
    case Style::Plain:
      out += s;
      return;
    case Style::Single:
      out += '\'';
      for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
      }
      out += '\'';
      return;
    case Style::Double:
      AppendDoubleQuoted(out, s);
      return;
  }
}

core::Status AppendYAML(std::string& out, ConstView value, TextSpill* spill) {
  Emitter emitter(out, spill);
  if (!value) {
    out += "null\n";
  } else {
    emitter.Value(value, Position::Top, 0);
  }
  // Holds the first failed spill offer; with no spill it is the default status.
  return emitter.Spilled();
}

core::Result<std::string> ToYAML(ConstView value) {
  std::string out;
  (void)AppendYAML(out, value);
  return out;
}

std::string JSONToYAML(const nlohmann::json& value) {
  std::string out;
  Emitter(out).Json(value, Position::Top, 0);
  return out;
}

}  // namespace dz::recordio
