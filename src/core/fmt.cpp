#include "core/fmt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/unicode.h"

namespace dz::core {

namespace {

// Flags, width and precision of one verb.
struct Spec {
  bool plus = false;
  bool minus = false;
  bool sharp = false;
  bool space = false;
  bool zero = false;
  int width = -1;
  int prec = -1;
};

constexpr std::string_view kLowerHex = "0123456789abcdef";
constexpr std::string_view kUpperHex = "0123456789ABCDEF";

// Pads `body` to the spec's width (counted in runes); zero padding goes after a sign.
void Pad(std::string& out, std::string_view body, const Spec& spec, bool zeroAllowed) {
  const std::size_t runes = RuneCount(body);
  if (spec.width < 0 || runes >= static_cast<std::size_t>(spec.width)) {
    out.append(body);
    return;
  }
  const std::size_t fill = static_cast<std::size_t>(spec.width) - runes;
  if (spec.minus) {
    out.append(body);
    out.append(fill, ' ');
  } else if (spec.zero && zeroAllowed) {
    std::size_t signLen = 0;
    if (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) signLen = 1;
    out.append(body.substr(0, signLen));
    out.append(fill, '0');
    out.append(body.substr(signLen));
  } else {
    out.append(fill, ' ');
    out.append(body);
  }
}

// Go's strconv.Quote: a double-quoted text with Go escapes.
std::string Quote(std::string_view s, bool asciiOnly = false) {
  std::string out = "\"";
  while (!s.empty()) {
    std::size_t size = 0;
    const char32_t r = DecodeRune(s, size);
    if (r == kRuneError && size == 1) {
      out += "\\x";
      const auto b = static_cast<unsigned char>(s[0]);
      out.push_back(kLowerHex[b >> 4]);
      out.push_back(kLowerHex[b & 15]);
      s.remove_prefix(1);
      continue;
    }
    s.remove_prefix(size);
    switch (r) {
      case U'"': out += "\\\""; continue;
      case U'\\': out += "\\\\"; continue;
      case U'\a': out += "\\a"; continue;
      case U'\b': out += "\\b"; continue;
      case U'\f': out += "\\f"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\t': out += "\\t"; continue;
      case U'\v': out += "\\v"; continue;
      default: break;
    }
    if (IsPrint(r) && (!asciiOnly || r < 0x80)) {
      AppendRune(out, r);
    } else if (r < 0x20 || r == 0x7F) {
      out += "\\x";
      out.push_back(kLowerHex[(r >> 4) & 15]);
      out.push_back(kLowerHex[r & 15]);
    } else if (r < 0x10000) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kLowerHex[(r >> shift) & 15]);
    } else {
      out += "\\U";
      for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kLowerHex[(r >> shift) & 15]);
    }
  }
  out += "\"";
  return out;
}

// Go's single-quoted rune literal for %q of an integer.
std::string QuoteRune(std::int64_t v) {
  char32_t r = (v < 0 || v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) ? kRuneError : static_cast<char32_t>(v);
  std::string inner;
  AppendRune(inner, r);
  if (r == U'\'') return "'\\''";
  if (r == U'"') return "'\"'";
  std::string q = Quote(inner);
  return "'" + q.substr(1, q.size() - 2) + "'";
}

// Formats an unsigned magnitude in `base` with the spec's precision and sign handling.
std::string FormatInteger(std::uint64_t magnitude, bool negative, int base, bool upper, const Spec& spec,
                          char verb) {
  std::string digits;
  if (!(spec.prec == 0 && magnitude == 0)) {
    const std::string_view table = upper ? kUpperHex : kLowerHex;
    do {
      digits.push_back(table[magnitude % static_cast<std::uint64_t>(base)]);
      magnitude /= static_cast<std::uint64_t>(base);
    } while (magnitude != 0);
    std::reverse(digits.begin(), digits.end());
  }
  if (spec.prec > 0 && digits.size() < static_cast<std::size_t>(spec.prec)) {
    digits.insert(0, static_cast<std::size_t>(spec.prec) - digits.size(), '0');
  }
  std::string prefix;
  if (spec.sharp || verb == 'O') {
    if (base == 16) prefix = upper ? "0X" : "0x";
    if (base == 8 && (digits.empty() || digits[0] != '0')) prefix = verb == 'O' ? "0o" : "0";
    if (base == 2) prefix = "0b";
  }
  std::string sign;
  if (negative) {
    sign = "-";
  } else if (spec.plus) {
    sign = "+";
  } else if (spec.space) {
    sign = " ";
  }
  return sign + prefix + digits;
}

// Shortest decimal digits and decimal exponent of a finite, non-negative double or float.
void ShortestDigits(double v, int bits, std::string& digits, int& exp10) {
  char buf[64];
  std::to_chars_result res = bits == 32
                                 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
                                 : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const auto e = sci.find('e');
  digits.clear();
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  exp10 = std::atoi(std::string(sci.substr(e + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// %e form from digits d1.d2d3... and the exponent.
std::string ExpForm(const std::string& digits, int exp10, char e, int fracDigits) {
  std::string out(1, digits[0]);
  std::string frac = digits.substr(1);
  if (fracDigits >= 0) frac.resize(static_cast<std::size_t>(fracDigits), '0');
  if (!frac.empty()) out += "." + frac;
  out.push_back(e);
  out.push_back(exp10 < 0 ? '-' : '+');
  const int a = std::abs(exp10);
  if (a < 10) out.push_back('0');
  out += std::to_string(a);
  return out;
}

// %f form from digits and exponent (value = 0.d1d2... * 10^(exp10+1)).
std::string FixedForm(const std::string& digits, int exp10, int fracDigits) {
  const int dp = exp10 + 1;  // digits before the decimal point
  std::string intPart;
  std::string frac;
  if (dp <= 0) {
    intPart = "0";
    frac = std::string(static_cast<std::size_t>(-dp), '0') + digits;
  } else if (static_cast<std::size_t>(dp) >= digits.size()) {
    intPart = digits + std::string(static_cast<std::size_t>(dp) - digits.size(), '0');
  } else {
    intPart = digits.substr(0, static_cast<std::size_t>(dp));
    frac = digits.substr(static_cast<std::size_t>(dp));
  }
  if (fracDigits >= 0) frac.resize(static_cast<std::size_t>(fracDigits), '0');
  return frac.empty() ? intPart : intPart + "." + frac;
}

// Rounds the value to `n` significant digits and gives digits/exponent.
void RoundedDigits(double v, int n, std::string& digits, int& exp10) {
  char buf[512];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, n - 1);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const auto e = sci.find('e');
  digits.clear();
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  exp10 = std::atoi(std::string(sci.substr(e + 1)).c_str());
}

// Formats a float by Go's rules for the verbs v, e, E, f, F, g, G.
std::string FormatFloat(double v, int bits, char verb, const Spec& spec) {
  std::string sign;
  if (std::signbit(v) && !std::isnan(v)) {
    sign = "-";
  } else if (spec.plus) {
    sign = "+";
  } else if (spec.space) {
    sign = " ";
  }
  if (std::isnan(v)) return (spec.plus ? "+" : spec.space ? " " : "") + std::string("NaN");
  if (std::isinf(v)) return (std::signbit(v) ? "-" : spec.space && !spec.plus ? " " : "+") + std::string("Inf");
  const double a = std::fabs(v);
  std::string digits;
  int exp10 = 0;
  switch (verb) {
    case 'e':
    case 'E': {
      const int prec = spec.prec < 0 ? 6 : spec.prec;
      RoundedDigits(a, prec + 1, digits, exp10);
      if (a == 0) exp10 = 0;
      return sign + ExpForm(digits, exp10, verb, prec);
    }
    case 'f':
    case 'F': {
      const int prec = spec.prec < 0 ? 6 : spec.prec;
      char buf[512];
      auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, prec);
      return sign + std::string(buf, res.ptr);
    }
    default: {  // v, g, G
      const char e = verb == 'G' ? 'E' : 'e';
      int eprec;
      if (spec.prec < 0) {
        ShortestDigits(a, bits, digits, exp10);
        if (a == 0) exp10 = 0;
        // Shortest form: %e when the exponent is below -4 or at least 6.
        eprec = 6;
      } else {
        const int prec = spec.prec == 0 ? 1 : spec.prec;
        RoundedDigits(a, prec, digits, exp10);
        if (a == 0) exp10 = 0;
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        eprec = prec;
        if (eprec > static_cast<int>(digits.size()) && static_cast<int>(digits.size()) >= exp10 + 1) {
          eprec = static_cast<int>(digits.size());
        }
      }
      if (exp10 < -4 || exp10 >= eprec) return sign + ExpForm(digits, exp10, e, -1);
      return sign + FixedForm(digits, exp10, -1);
    }
  }
}

class Printer {
 public:
  explicit Printer(bool wrapAllowed) : wrapAllowed_(wrapAllowed) {}

  std::string out;
  std::optional<Error> wrapped;

  // Writes the value of `arg` for `verb`.
  void PrintArg(const Arg& arg, char verb, const Spec& spec) {
    if (verb == 'T') {
      Pad(out, arg.typeName(), spec, true);
      return;
    }
    switch (arg.kind()) {
      case Arg::Kind::Nil:
        if (verb == 'v') {
          Pad(out, "<nil>", spec, false);
        } else {
          BadVerb(arg, verb);
        }
        return;
      case Arg::Kind::Bool:
        if (verb == 'v' || verb == 't') {
          Pad(out, arg.intValue() ? "true" : "false", spec, false);
        } else {
          BadVerb(arg, verb);
        }
        return;
      case Arg::Kind::Int:
        PrintInteger(arg, static_cast<std::uint64_t>(arg.intValue() < 0 ? -(arg.intValue() + 1) + 1ULL : arg.intValue()),
                     arg.intValue() < 0, verb, spec);
        return;
      case Arg::Kind::Uint:
        PrintInteger(arg, arg.uintValue(), false, verb, spec);
        return;
      case Arg::Kind::Float:
        switch (verb) {
          case 'v': case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
            Pad(out, FormatFloat(arg.floatValue(), arg.floatBits(), verb, spec), spec,
                std::isfinite(arg.floatValue()));
            return;
          default:
            BadVerb(arg, verb);
            return;
        }
      case Arg::Kind::Error:
        if (verb == 'w') {
          if (!wrapAllowed_) {
            BadVerb(arg, verb);
            return;
          }
          if (!wrapped) wrapped = arg.error();
          verb = 'v';
        }
        [[fallthrough]];
      case Arg::Kind::String:
      case Arg::Kind::Stringer:
        PrintText(arg, arg.text(), verb, spec);
        return;
      case Arg::Kind::Bytes:
        if (verb == 'v' || verb == 'd') {
          PrintList(arg, verb, spec);
        } else {
          PrintText(arg, arg.text(), verb, spec);
        }
        return;
      case Arg::Kind::List:
        PrintList(arg, verb, spec);
        return;
      case Arg::Kind::Map: {
        out += "map[";
        const auto& items = arg.items();
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
          if (i > 0) out.push_back(' ');
          PrintArg(items[i], verb, spec);
          out.push_back(':');
          PrintArg(items[i + 1], verb, spec);
        }
        out += "]";
        return;
      }
    }
  }

  // The %!verb(type=value) fallback.
  void BadVerb(const Arg& arg, char verb) {
    out += "%!";
    AppendRune(out, static_cast<unsigned char>(verb));
    out += "(";
    if (arg.kind() == Arg::Kind::Nil) {
      out += "<nil>";
    } else {
      out += arg.typeName();
      out += "=";
      if (arg.kind() == Arg::Kind::Error) {
        out += "&{" + arg.text() + "}";
      } else {
        PrintArg(arg, 'v', Spec{});
      }
    }
    out += ")";
  }

 private:
  bool wrapAllowed_;

  void PrintInteger(const Arg& arg, std::uint64_t magnitude, bool negative, char verb, const Spec& spec) {
    switch (verb) {
      case 'v':
      case 'd':
        Pad(out, FormatInteger(magnitude, negative, 10, false, spec, verb), spec, spec.prec < 0);
        return;
      case 'b':
        Pad(out, FormatInteger(magnitude, negative, 2, false, spec, verb), spec, spec.prec < 0);
        return;
      case 'o':
      case 'O':
        Pad(out, FormatInteger(magnitude, negative, 8, false, spec, verb), spec, spec.prec < 0);
        return;
      case 'x':
      case 'X':
        Pad(out, FormatInteger(magnitude, negative, 16, verb == 'X', spec, verb), spec, spec.prec < 0);
        return;
      case 'c': {
        std::string s;
        AppendRune(s, negative || magnitude > 0x10FFFF ? kRuneError : static_cast<char32_t>(magnitude));
        Pad(out, s, spec, false);
        return;
      }
      case 'q':
        Pad(out, QuoteRune(negative ? -1 : static_cast<std::int64_t>(magnitude)), spec, false);
        return;
      case 'U': {
        std::string s = "U+";
        std::string hex = FormatInteger(magnitude, false, 16, true, Spec{}, 'X');
        if (hex.size() < 4) hex.insert(0, 4 - hex.size(), '0');
        s += hex;
        Pad(out, s, spec, false);
        return;
      }
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
      default:
        BadVerb(arg, verb);
        return;
    }
  }

  void PrintText(const Arg& arg, std::string_view text, char verb, const Spec& spec) {
    std::string truncated;
    if (spec.prec >= 0 && verb != 'x' && verb != 'X') {
      std::size_t pos = 0;
      for (int n = 0; n < spec.prec && pos < text.size(); ++n) {
        std::size_t size = 0;
        DecodeRune(text.substr(pos), size);
        pos += size;
      }
      text = text.substr(0, pos);
    }
    switch (verb) {
      case 'v':
        if (spec.sharp && arg.kind() == Arg::Kind::String) {
          Pad(out, Quote(text), spec, true);
          return;
        }
        [[fallthrough]];
      case 's':
        Pad(out, text, spec, true);
        return;
      case 'q':
        Pad(out, Quote(text, spec.plus), spec, true);
        return;
      case 'x':
      case 'X': {
        const std::string_view table = verb == 'X' ? kUpperHex : kLowerHex;
        std::string hex;
        std::size_t limit = spec.prec >= 0 ? static_cast<std::size_t>(spec.prec) : text.size();
        for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
          if (i > 0 && spec.space) hex.push_back(' ');
          if (spec.sharp && (i == 0 || spec.space)) hex += verb == 'X' ? "0X" : "0x";
          const auto b = static_cast<unsigned char>(text[i]);
          hex.push_back(table[b >> 4]);
          hex.push_back(table[b & 15]);
        }
        Pad(out, hex, spec, true);
        return;
      }
      default:
        BadVerb(arg, verb);
        return;
    }
  }

  void PrintList(const Arg& arg, char verb, const Spec& spec) {
    if (arg.kind() == Arg::Kind::Bytes) {
      out += "[";
      const std::string& bytes = arg.text();
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out.push_back(' ');
        PrintArg(Arg(static_cast<unsigned char>(bytes[i])), verb, spec);
      }
      out += "]";
      return;
    }
    out += "[";
    const auto& items = arg.items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out.push_back(' ');
      PrintArg(items[i], verb, spec);
    }
    out += "]";
  }
};

// Reads a decimal number at `pos`; gives -1 when there is none.
int ReadNumber(std::string_view format, std::size_t& pos) {
  if (pos >= format.size() || format[pos] < '0' || format[pos] > '9') return -1;
  int n = 0;
  while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
    if (n < 1000000) n = n * 10 + (format[pos] - '0');
    ++pos;
  }
  return n;
}

// Takes an integer operand for '*'; gives false when there is none or it is no integer.
bool TakeStarArg(std::span<const Arg> args, std::size_t& next, int& value) {
  if (next >= args.size()) return false;
  const Arg& a = args[next++];
  if (a.kind() == Arg::Kind::Int) {
    value = static_cast<int>(a.intValue());
    return a.intValue() >= -1000000 && a.intValue() <= 1000000;
  }
  if (a.kind() == Arg::Kind::Uint) {
    value = static_cast<int>(a.uintValue());
    return a.uintValue() <= 1000000;
  }
  return false;
}

std::string Format(std::string_view format, std::span<const Arg> args, bool wrapAllowed, std::optional<Error>* cause) {
  Printer p(wrapAllowed);
  p.out.reserve(format.size() + args.size() * 8);
  std::size_t next = 0;
  std::size_t pos = 0;
  while (pos < format.size()) {
    const std::size_t pct = format.find('%', pos);
    if (pct == std::string_view::npos) {
      p.out.append(format.substr(pos));
      break;
    }
    p.out.append(format.substr(pos, pct - pos));
    pos = pct + 1;
    Spec spec;
    // Flags.
    for (; pos < format.size(); ++pos) {
      const char c = format[pos];
      if (c == '+') spec.plus = true;
      else if (c == '-') spec.minus = true;
      else if (c == '#') spec.sharp = true;
      else if (c == ' ') spec.space = true;
      else if (c == '0') spec.zero = true;
      else break;
    }
    // Width.
    if (pos < format.size() && format[pos] == '*') {
      ++pos;
      if (!TakeStarArg(args, next, spec.width)) {
        p.out += "%!(BADWIDTH)";
        spec.width = -1;
      } else if (spec.width < 0) {
        spec.minus = true;
        spec.width = -spec.width;
      }
    } else {
      spec.width = ReadNumber(format, pos);
    }
    // Precision.
    if (pos < format.size() && format[pos] == '.') {
      ++pos;
      if (pos < format.size() && format[pos] == '*') {
        ++pos;
        if (!TakeStarArg(args, next, spec.prec) || spec.prec < 0) {
          p.out += "%!(BADPREC)";
          spec.prec = -1;
        }
      } else {
        spec.prec = ReadNumber(format, pos);
        if (spec.prec < 0) spec.prec = 0;
      }
    }
    if (spec.minus) spec.zero = false;
    if (pos >= format.size()) {
      p.out += "%!(NOVERB)";
      break;
    }
    std::size_t verbSize = 0;
    const char32_t verbRune = DecodeRune(format.substr(pos), verbSize);
    pos += verbSize;
    if (verbRune == U'%') {
      p.out.push_back('%');
      continue;
    }
    if (next >= args.size()) {
      p.out += "%!";
      AppendRune(p.out, verbRune);
      p.out += "(MISSING)";
      continue;
    }
    if (verbRune > 0x7F) {
      p.BadVerb(args[next++], '?');
      continue;
    }
    p.PrintArg(args[next++], static_cast<char>(verbRune), spec);
  }
  if (next < args.size()) {
    p.out += "%!(EXTRA ";
    for (std::size_t i = next; i < args.size(); ++i) {
      if (i > next) p.out += ", ";
      if (args[i].kind() == Arg::Kind::Nil) {
        p.out += "<nil>";
        continue;
      }
      p.out += args[i].typeName();
      p.out += "=";
      p.PrintArg(args[i], 'v', Spec{});
    }
    p.out += ")";
  }
  if (cause) *cause = p.wrapped;
  return std::move(p.out);
}

bool IsText(const Arg& a) { return a.kind() == Arg::Kind::String; }

}  // namespace

std::string SprintfArgs(std::string_view format, std::span<const Arg> args) {
  return Format(format, args, false, nullptr);
}

std::string SprintArgs(std::span<const Arg> args) {
  Printer p(false);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0 && !IsText(args[i - 1]) && !IsText(args[i])) p.out.push_back(' ');
    p.PrintArg(args[i], 'v', Spec{});
  }
  return std::move(p.out);
}

std::string SprintlnArgs(std::span<const Arg> args) {
  Printer p(false);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) p.out.push_back(' ');
    p.PrintArg(args[i], 'v', Spec{});
  }
  p.out.push_back('\n');
  return std::move(p.out);
}

Error ErrorfArgs(std::string_view format, std::span<const Arg> args) {
  std::optional<Error> cause;
  std::string text = Format(format, args, true, &cause);
  if (cause) return Error(std::move(text), *cause);
  return Error(std::move(text));
}

bool Error::Is(const Error& target) const {
  for (const State* s = state_.get(); s != nullptr; s = s->cause.get()) {
    if (s == target.state_.get()) return true;
  }
  return false;
}

bool Error::HasText(std::string_view text) const {
  for (const State* s = state_.get(); s != nullptr; s = s->cause.get()) {
    if (s->text == text) return true;
  }
  return false;
}

}  // namespace dz::core
