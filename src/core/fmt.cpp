/*
 * Implements printf-style formatting with flags, widths, precisions, explicit [n] operand indexes
 * and '*' operands, plus Sprint and Sprintln joining and Errorf error wrapping. Format walks the
 * format text and parses each directive into a Directive, while an ArgCursor tracks the next
 * operand. The operand then goes to Printer::PrintArg, which dispatches on its kind to integer,
 * float, text, byte, list and map writers that all append to Printer::out. Malformed directives
 * are not errors: they write markers such as %!d(MISSING), BADINDEX, NOVERB or EXTRA into the
 * output. When wrapping is allowed, the first %w error operand is remembered and becomes the cause
 * of the error that ErrorfArgs builds.
 */
#include "core/fmt.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/unicode.h"

namespace dz::core {

namespace {

// Flags, width and precision of one verb.
struct Directive {
  // The flags + - # space 0 as Format reads them; '-' clears zero, and a '0' after '-' leaves zero
  // unset.
  bool plus = false;
  bool minus = false;
  bool sharp = false;
  bool space = false;
  bool zero = false;
  bool sharpV = false;  // %#v: the value as a literal (quoted texts, lists as Type{a, b})
  int width = -1;       // -1: no width
  int prec = -1;        // -1: no precision
};

// Indexed by a digit value 0..15; bases 2, 8 and 10 use the same tables because their digits are a
// prefix.
constexpr std::string_view kLowerHex = "0123456789abcdef";
constexpr std::string_view kUpperHex = "0123456789ABCDEF";
// Widths, precisions and argument indexes above this are treated as malformed.
constexpr int kMaxNumber = 1000000;

// Writes `n` padding characters (zeros or blanks).
void WritePadding(std::string& out, std::size_t n, bool zero) { out.append(n, zero ? '0' : ' '); }

// Pads `body` to the directive's width, counted in runes; zeros pad on the left when the zero flag is set.
void Pad(std::string& out, std::string_view body, const Directive& dir, bool zeroAllowed = true) {
  // Width counts runes, not bytes: body "é" with width 3 gets two pad characters.
  const std::size_t runes = RuneCount(body);
  if (dir.width < 0 || runes >= static_cast<std::size_t>(dir.width)) {
    out.append(body);
    return;
  }
  const std::size_t fill = static_cast<std::size_t>(dir.width) - runes;
  if (dir.minus) {
    out.append(body);
    WritePadding(out, fill, false);
  } else {
    // Zero padding goes in front of everything, sign included. Callers that must keep a sign first
    // pass zeroAllowed=false and do their zero fill themselves.
    WritePadding(out, fill, dir.zero && zeroAllowed);
    out.append(body);
  }
}

// Whether `s` can be written between backquotes unchanged: valid UTF-8 without backquotes, byte-order
// marks, DEL or control characters other than tab.
bool CanBackquote(std::string_view s) {
  // Rune-by-rune decoding; an error result of size 1 is an invalid byte, which a backquoted
  // literal could not show.
  while (!s.empty()) {
    std::size_t size = 0;
    const char32_t r = DecodeRune(s, size);
    s.remove_prefix(size);
    if (r == kRuneError && size == 1) return false;
    if (r == U'`' || r == 0xFEFF || r == 0x7F || (r < U' ' && r != U'\t')) return false;
  }
  return true;
}

// Appends the escape of rune `r` that cannot be written as itself: \xhh below U+0020 and for DEL,
// else \uhhhh or \Uhhhhhhhh.
void AppendEscapedRune(std::string& out, char32_t r) {
  // Control bytes and DEL take two hex digits, other runes four, or eight above U+FFFF: 0x01 gives
  // \x01, and 0x1F600 gives \U0001f600.
  if (r < 0x20 || r == 0x7F) {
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

// Appends rune `r` as it appears inside a quoted literal delimited by `quote`: the quote and the
// backslash escaped, control characters as \n and the like, unprintable runes (and with `asciiOnly`
// every rune beyond ASCII) as hexadecimal escapes.
void AppendQuotedRune(std::string& out, char32_t r, char32_t quote, bool asciiOnly) {
  // The active quote and the backslash are escaped before the named escapes, so the quote in use
  // never ends the literal early.
  if (r == quote || r == U'\\') {
    out.push_back('\\');
    AppendRune(out, r);
    return;
  }
  switch (r) {
    case U'\a':
      out += "\\a";
      return;
    case U'\b':
      out += "\\b";
      return;
    case U'\f':
      out += "\\f";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\v':
      out += "\\v";
      return;
    default:
      break;
  }
  // Printable runes stay as they are unless asciiOnly asks for every rune at 0x80 or above to be
  // escaped.
  if (IsPrint(r) && (!asciiOnly || r < 0x80)) {
    AppendRune(out, r);
  } else {
    AppendEscapedRune(out, r);
  }
}

// A double-quoted text with backslash escapes (%q); invalid bytes become \xhh, and with `asciiOnly`
// (the '+' flag) every rune beyond ASCII is escaped.
std::string Quote(std::string_view s, bool asciiOnly = false) {
  std::string out = "\"";
  while (!s.empty()) {
    std::size_t size = 0;
    const char32_t r = DecodeRune(s, size);
    // Invalid bytes have no rune, so each is escaped by its byte value; size 1 moves past just
    // that byte.
    if (r == kRuneError && size == 1) {
      const auto b = static_cast<unsigned char>(s[0]);
      out += "\\x";
      out.push_back(kLowerHex[b >> 4]);
      out.push_back(kLowerHex[b & 15]);
    } else {
      AppendQuotedRune(out, r, U'"', asciiOnly);
    }
    s.remove_prefix(size);
  }
  out += "\"";
  return out;
}

// The rune an integer operand stands for; out-of-range values become U+FFFD.
char32_t RuneOf(std::uint64_t magnitude, bool negative) {
  // Negative values, values above U+10FFFF and the surrogate range U+D800..U+DFFF are not runes.
  if (negative || magnitude > 0x10FFFF || (magnitude >= 0xD800 && magnitude < 0xE000)) return kRuneError;
  return static_cast<char32_t>(magnitude);
}

// A single-quoted character literal for %q of an integer; '#' keeps a printable character unescaped.
std::string QuoteRune(char32_t r, const Directive& dir) {
  std::string out = "'";
  // With '#', a printable rune other than the single quote is written raw, even when '+' would
  // otherwise escape it.
  if (dir.sharp && IsPrint(r) && r != U'\'') {
    AppendRune(out, r);
  } else {
    AppendQuotedRune(out, r, U'\'', dir.plus);
  }
  out += "'";
  return out;
}

// Writes an integer: digits, zero padding as precision, prefixes and sign, then blank padding.
void FormatInteger(std::string& out, std::uint64_t magnitude, bool negative, int base, bool upper, const Directive& dir,
                   char verb) {
  // Precision 0 with the value 0 prints no digits, only width blanks, so %.0d of 0 gives "".
  if (dir.prec == 0 && magnitude == 0) {
    if (dir.width > 0) WritePadding(out, static_cast<std::size_t>(dir.width), false);
    return;
  }
  int prec = dir.prec;
  // The zero flag with a width and no precision becomes a precision that leaves one column for a
  // sign: %06d of -42 gets prec 5 and gives "-00042".
  if (prec < 0 && dir.zero && !dir.minus && dir.width >= 0) {
    prec = dir.width;
    if (negative || dir.plus || dir.space) --prec;
  }
  const std::string_view table = upper ? kUpperHex : kLowerHex;
  std::string digits;
  // Digits are built least significant first and reversed at the end, so prefixes and signs are
  // appended in reverse too ("x0" becomes "0x").
  do {
    digits.push_back(table[magnitude % static_cast<std::uint64_t>(base)]);
    magnitude /= static_cast<std::uint64_t>(base);
  } while (magnitude != 0);
  while (prec > 0 && digits.size() < static_cast<std::size_t>(prec)) digits.push_back('0');
  if (dir.sharp) {
    if (base == 2) digits += "b0";
    // Octal '#' adds a leading 0 only when the digits do not already start with one.
    if (base == 8 && digits.back() != '0') digits.push_back('0');
    if (base == 16) digits += upper ? "X0" : "x0";
  }
  if (verb == 'O') digits += "o0";
  if (negative) {
    digits.push_back('-');
  } else if (dir.plus) {
    digits.push_back('+');
  } else if (dir.space) {
    digits.push_back(' ');
  }
  std::reverse(digits.begin(), digits.end());
  // Any zero fill has already been done through the precision, so the rest of the width is blanks.
  Pad(out, digits, dir, false);
}

// Decimal digits (without point) and exponent of `v` in scientific form as to_chars writes it.
void SplitScientific(std::string_view sci, std::string& digits, int& exp10) {
  // Expects to_chars scientific text such as "1.25e+02", which gives digits "125" and exponent 2.
  const auto e = sci.find('e');
  digits.clear();
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  exp10 = std::atoi(std::string(sci.substr(e + 1)).c_str());
}

// Shortest digits that read back as the same float32/float64, with the decimal exponent.
void ShortestDigits(double v, int bits, std::string& digits, int& exp10) {
  // Without a precision, to_chars gives the shortest digits that read back. Converting to float
  // first makes float32 operands use their own shortest form, so 0.1f gives "1" with exponent -1.
  char buf[64];
  const auto res = bits == 32
                       ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
                       : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  SplitScientific(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), digits, exp10);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Zero is given exponent 0 so that %g picks the fixed form for it.
  if (v == 0) exp10 = 0;
}

// `v` correctly rounded to `n` significant digits, with the decimal exponent.
void RoundedDigits(double v, int n, std::string& digits, int& exp10) {
  // n-1 fraction digits in scientific form are exactly n significant digits, rounded by to_chars;
  // the buffer leaves room for sign, point and exponent.
  std::string buf(static_cast<std::size_t>(n) + 32, '\0');
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, n - 1);
  SplitScientific(std::string_view(buf.data(), static_cast<std::size_t>(res.ptr - buf.data())), digits, exp10);
  if (v == 0) exp10 = 0;
}

// %e form of digits d1d2d3... (value d1.d2d3... × 10^exp10) with `fracDigits` digits after the point.
std::string ExpForm(const std::string& digits, int exp10, char e, int fracDigits) {
  // Missing fraction digits become zeros and surplus ones are cut; the exponent keeps at least two
  // digits. Digits "125", exp 2 and fracDigits 4 give "1.2500e+02".
  std::string out(1, digits[0]);
  std::string frac = digits.substr(1);
  frac.resize(static_cast<std::size_t>(std::max(fracDigits, 0)), '0');
  if (!frac.empty()) out += "." + frac;
  out.push_back(e);
  out.push_back(exp10 < 0 ? '-' : '+');
  const int a = std::abs(exp10);
  if (a < 10) out.push_back('0');
  out += std::to_string(a);
  return out;
}

// %f form of digits (value 0.d1d2... × 10^(exp10+1)) with `fracDigits` digits after the point.
std::string FixedForm(const std::string& digits, int exp10, int fracDigits) {
  // dp is the count of integer digits. With digits "125": exp10 -2 gives "0.0125", exp10 4 gives
  // "12500", and exp10 0 gives "1.25", before fracDigits pads or cuts the fraction.
  const int dp = exp10 + 1;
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
  frac.resize(static_cast<std::size_t>(std::max(fracDigits, 0)), '0');
  return frac.empty() ? intPart : intPart + "." + frac;
}

// Mantissa (implicit bit included) and unbiased binary exponent of a finite float; %b and %x print them.
void SplitBinary(double v, int bits, std::uint64_t& mant, int& exp, int& mantBits) {
  // Reads the IEEE bit fields directly. A subnormal (biased exponent 0) has no implicit bit and
  // uses exponent 1 before the bias is removed; a normal value gets the implicit bit set.
  if (bits == 32) {
    const auto raw = std::bit_cast<std::uint32_t>(static_cast<float>(v));
    mantBits = 23;
    exp = static_cast<int>((raw >> 23) & 0xFF);
    mant = raw & ((1u << 23) - 1);
    if (exp == 0)
      ++exp;
    else
      mant |= 1u << 23;
    exp -= 127;
  } else {
    const auto raw = std::bit_cast<std::uint64_t>(v);
    mantBits = 52;
    exp = static_cast<int>((raw >> 52) & 0x7FF);
    mant = raw & ((1ULL << 52) - 1);
    if (exp == 0)
      ++exp;
    else
      mant |= 1ULL << 52;
    exp -= 1023;
  }
}

// %b: decimal mantissa and binary exponent ("4503599627370496p-52").
std::string BinaryExponentForm(double a, int bits) {
  std::uint64_t mant = 0;
  int exp = 0;
  int mantBits = 0;
  SplitBinary(a, bits, mant, exp, mantBits);
  // Moving the exponent by the mantissa width makes the mantissa an integer: float64 1.0 gives
  // 4503599627370496p-52.
  exp -= mantBits;
  return std::to_string(mant) + "p" + (exp >= 0 ? "+" : "") + std::to_string(exp);
}

// %x/%X: hexadecimal mantissa and binary exponent ("0x1.8p+01"), rounded to `prec` hex digits when prec ≥ 0.
std::string HexForm(double a, int bits, bool upper, int prec) {
  std::uint64_t mant = 0;
  int exp = 0;
  int mantBits = 0;
  SplitBinary(a, bits, mant, exp, mantBits);
  // Zero keeps exponent 0, so it prints as 0x0p+00.
  if (mant == 0) exp = 0;
  // Places the leading 1 at bit 60, and the loop normalizes subnormals the same way; the bits
  // above stay free for a rounding carry.
  mant <<= 60 - mantBits;
  while (mant != 0 && (mant & (1ULL << 60)) == 0) {
    mant <<= 1;
    --exp;
  }
  // Rounds half to even: `extra` holds the dropped bits, shifted so that bit 59 is the half. ORing
  // in the last kept bit lets an exact half round up only from an odd digit, and a carry into bit
  // 61 is renormalized.
  if (prec >= 0 && prec < 15) {
    const unsigned shift = static_cast<unsigned>(prec) * 4;
    const std::uint64_t extra = (mant << shift) & ((1ULL << 60) - 1);
    mant >>= 60 - shift;
    if ((extra | (mant & 1)) > (1ULL << 59)) ++mant;
    mant <<= 60 - shift;
    if (mant & (1ULL << 61)) {
      mant >>= 1;
      ++exp;
    }
  }
  const std::string_view table = upper ? kUpperHex : kLowerHex;
  std::string out = upper ? "0X" : "0x";
  // Bit 60 holds the single digit before the point, 1 for nonzero values and 0 for zero.
  out.push_back(static_cast<char>('0' + ((mant >> 60) & 1)));
  mant <<= 4;
  // Without a precision, fraction digits stop once the rest of the mantissa is zero; with one,
  // exactly prec digits are written. 3.0 prints as 0x1.8p+01.
  if ((prec < 0 && mant != 0) || prec > 0) {
    out.push_back('.');
    for (int i = 0; prec < 0 ? mant != 0 : i < prec; ++i) {
      out.push_back(table[(mant >> 60) & 15]);
      mant <<= 4;
    }
  }
  out.push_back(upper ? 'P' : 'p');
  out.push_back(exp < 0 ? '-' : '+');
  const std::string e = std::to_string(std::abs(exp));
  if (e.size() < 2) out.push_back('0');
  return out + e;
}

// The digits of a finite, non-negative value for a float verb; prec -1 asks for the shortest form that
// reads back as the same value.
std::string FormatFloatText(double a, int bits, char verb, int prec) {
  std::string digits;
  int exp10 = 0;
  switch (verb) {
    case 'b':
      return BinaryExponentForm(a, bits);
    case 'x':
    case 'X':
      return HexForm(a, bits, verb == 'X', prec);
    case 'e':
    case 'E':
      RoundedDigits(a, prec + 1, digits, exp10);
      return ExpForm(digits, exp10, verb, prec);
    case 'f':
    case 'F': {
      // Fixed notation of a large double needs hundreds of integer digits (309 for the largest),
      // hence the 400 extra bytes on top of the precision.
      std::string buf(static_cast<std::size_t>(prec) + 400, '\0');
      const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::fixed, prec);
      buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
      return buf;
    }
    default: {  // g, G
      const char e = verb == 'G' ? 'E' : 'e';
      int eprec = 6;
      if (prec < 0) {
        ShortestDigits(a, bits, digits, exp10);
      } else {
        // Precision counts significant digits for %g, and 0 is taken as 1.
        prec = prec == 0 ? 1 : prec;
        RoundedDigits(a, prec, digits, exp10);
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        const int nd = static_cast<int>(digits.size());
        // Trailing zeros of the rounded digits are dropped: %.3g of 100 gives "100", and of 12345
        // gives "1.23e+04".
        eprec = (prec > nd && nd >= exp10 + 1) ? nd : prec;
      }
      const int nd = static_cast<int>(digits.size());
      // %e form applies below 1e-4 or once the exponent reaches the limit, which is 6 for the
      // shortest form. Both forms keep just the significant digits: 1e6 gives "1e+06", and 123456
      // gives "123456".
      if (exp10 < -4 || exp10 >= eprec) return ExpForm(digits, exp10, e, nd - 1);
      return FixedForm(digits, exp10, std::max(nd - (exp10 + 1), 0));
    }
  }
}

// The '#' flag on floats: always a decimal point, and %g keeps its trailing zeros.
std::string ApplySharp(std::string num, char verb, int prec) {
  // For the verbs g, G and x, the precision (6 by default) is a budget of significant digits, and
  // any part not yet used is filled with zeros. The scan starts at index 1 to skip the sign that
  // FormatFloat puts first.
  int digits = 0;
  if (verb == 'g' || verb == 'G' || verb == 'x') digits = prec < 0 ? 6 : prec;
  std::string tail;
  bool hasPoint = false;
  bool sawNonzero = false;
  for (std::size_t i = 1; i < num.size(); ++i) {
    const char c = num[i];
    if (c == '.') {
      hasPoint = true;
      continue;
    }
    // An exponent marker ends the digit part; in hex forms e and E are digits and must not cut the
    // number.
    if (c == 'p' || c == 'P' || ((c == 'e' || c == 'E') && verb != 'x' && verb != 'X')) {
      tail = num.substr(i);
      num.resize(i);
      break;
    }
    if (c != '0') sawNonzero = true;
    if (sawNonzero) --digits;
  }
  if (!hasPoint) {
    // A lone "0" counts as one significant digit, which the loop did not count: %#g of 0 gives
    // "0.00000".
    if (num.size() == 2 && num[1] == '0') --digits;
    num.push_back('.');
  }
  while (digits-- > 0) num.push_back('0');
  return num + tail;
}

// Writes a float for the verbs b e E f F g G x X (v arrives as g): sign, infinities and NaN, flags and padding.
void FormatFloat(std::string& out, double v, int bits, char verb, const Directive& dir, int defaultPrec) {
  // Without a precision the verb's default applies, as chosen by PrintFloat: 6 for e, E, f and F,
  // and -1 (shortest) otherwise.
  const int prec = dir.prec >= 0 ? dir.prec : defaultPrec;
  std::string num;
  if (std::isnan(v)) {
    num = "+NaN";
  } else if (std::isinf(v)) {
    num = v < 0 ? "-Inf" : "+Inf";
  } else {
    // A sign always goes first, taken from signbit so that -0.0 keeps its minus; it is dropped or
    // replaced below.
    num.push_back(std::signbit(v) ? '-' : '+');
    num += FormatFloatText(std::fabs(v), bits, verb, prec);
  }
  // Space flag turns a plus into a blank unless '+' was also given.
  if (dir.space && num[0] == '+' && !dir.plus) num[0] = ' ';
  if (num[1] == 'I' || num[1] == 'N') {
    // Infinities keep their sign character, so +Inf prints as "+Inf". NaN loses it unless '+' or
    // space was given, and neither is zero padded.
    if (num[1] == 'N' && !dir.space && !dir.plus) num.erase(0, 1);
    Pad(out, num, dir, false);
    return;
  }
  if (dir.sharp && verb != 'b') num = ApplySharp(std::move(num), verb, prec);
  // The sign character stays when it is '-', a blank, or '+' with the plus flag, and zero padding
  // goes between it and the digits: %08.2f of -1.5 gives "-0001.50".
  if (dir.plus || num[0] != '+') {
    if (dir.zero && !dir.minus && dir.width > static_cast<int>(num.size())) {
      out.push_back(num[0]);
      WritePadding(out, static_cast<std::size_t>(dir.width) - num.size(), true);
      out.append(num, 1);
      return;
    }
    Pad(out, num, dir);
    return;
  }
  // A plain '+' is dropped from the output.
  Pad(out, std::string_view(num).substr(1), dir);
}

// Accumulates one call's text in `out`. `wrapped` receives the first error operand of a %w, and
// only when wrapping is allowed.
class Printer {
 public:
  explicit Printer(bool wrapAllowed) : wrapAllowed_(wrapAllowed) {}

  std::string out;
  std::optional<Error> wrapped;

  // Writes the value of `arg` for `verb`.
  void PrintArg(const Arg& arg, char32_t verb, const Directive& dir) {
    // %T writes the type name for every kind, before the kind dispatch.
    if (verb == U'T') {
      Pad(out, arg.typeName(), dir);
      return;
    }
    switch (arg.kind()) {
      case Arg::Kind::Nil:
        if (verb == U'v') {
          Pad(out, "<nil>", dir);
        } else {
          BadVerb(arg, verb, dir);
        }
        return;
      case Arg::Kind::Bool:
        if (verb == U'v' || verb == U't') {
          Pad(out, arg.intValue() ? "true" : "false", dir);
        } else {
          BadVerb(arg, verb, dir);
        }
        return;
      case Arg::Kind::Int: {
        const std::int64_t v = arg.intValue();
        // Magnitude taken through unsigned two's complement, so the most negative int64 gives
        // 9223372036854775808 without overflow.
        const std::uint64_t magnitude = v < 0 ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
        PrintInteger(arg, magnitude, v < 0, true, verb, dir);
        return;
      }
      case Arg::Kind::Uint:
        PrintInteger(arg, arg.uintValue(), false, false, verb, dir);
        return;
      case Arg::Kind::Float:
        PrintFloat(arg, verb, dir);
        return;
      case Arg::Kind::Error:
        if (verb == U'w') {
          if (!wrapAllowed_) {
            BadVerb(arg, verb, dir);
            return;
          }
          // Only the first %w operand becomes the cause; later ones print like %v.
          if (!wrapped) wrapped = arg.error();
          verb = U'v';
        }
        if (dir.sharpV) {
          // %#v of an error writes a literal of the wrapper or plain type with the quoted text;
          // width and flags are not applied.
          out += Sprintf(arg.error()->HasCause() ? "&fmt.wrapError{msg:%q}" : "&errors.errorString{s:%q}", arg.text());
          return;
        }
        PrintText(arg, verb, dir);
        return;
      case Arg::Kind::String:
      case Arg::Kind::Stringer:
        PrintText(arg, verb, dir);
        return;
      case Arg::Kind::Bytes:
        PrintBytes(arg, verb, dir);
        return;
      case Arg::Kind::List:
        PrintList(arg, verb, dir);
        return;
      case Arg::Kind::Map:
        PrintMap(arg, verb, dir);
        return;
    }
  }

  // The %!verb(type=value) fallback; the value keeps the verb's flags and width.
  void BadVerb(const Arg& arg, char32_t verb, Directive dir) {
    // The value inside the marker is printed with %v and sharpV cleared but keeps the other flags
    // and width; errors appear as &{text}.
    out += "%!";
    AppendRune(out, verb);
    out += "(";
    if (arg.kind() == Arg::Kind::Nil) {
      out += "<nil>";
    } else {
      out += arg.typeName();
      out += "=";
      dir.sharpV = false;
      if (arg.kind() == Arg::Kind::Error) {
        out += "&{" + arg.text() + "}";
      } else {
        PrintArg(arg, U'v', dir);
      }
    }
    out += ")";
  }

 private:
  bool wrapAllowed_;

  void PrintInteger(const Arg& arg, std::uint64_t magnitude, bool negative, bool isSigned, char32_t verb,
                    const Directive& dir) {
    switch (verb) {
      case U'v':
        // %#v prints unsigned values in hex with a 0x prefix, and signed ones in decimal.
        if (dir.sharpV && !isSigned) {
          Directive hex = dir;
          hex.sharp = true;
          FormatInteger(out, magnitude, negative, 16, false, hex, 'x');
          return;
        }
        FormatInteger(out, magnitude, negative, 10, false, dir, 'd');
        return;
      case U'd':
        FormatInteger(out, magnitude, negative, 10, false, dir, 'd');
        return;
      case U'b':
        FormatInteger(out, magnitude, negative, 2, false, dir, 'b');
        return;
      case U'o':
      case U'O':
        FormatInteger(out, magnitude, negative, 8, false, dir, static_cast<char>(verb));
        return;
      case U'x':
      case U'X':
        FormatInteger(out, magnitude, negative, 16, verb == U'X', dir, static_cast<char>(verb));
        return;
      case U'c': {
        std::string s;
        AppendRune(s, RuneOf(magnitude, negative));
        Pad(out, s, dir);
        return;
      }
      case U'q':
        Pad(out, QuoteRune(RuneOf(magnitude, negative), dir), dir);
        return;
      case U'U':
        PrintUnicode(magnitude, negative, dir);
        return;
      default:
        BadVerb(arg, verb, dir);
        return;
    }
  }

  // %U: "U+" and at least four upper-case hex digits; '#' adds the quoted character.
  void PrintUnicode(std::uint64_t magnitude, bool negative, const Directive& dir) {
    std::string hex;
    // A negative value goes back to its 64-bit pattern: -1 prints U+FFFFFFFFFFFFFFFF.
    std::uint64_t u = negative ? ~magnitude + 1 : magnitude;  // a negative value prints its two's-complement bits
    do {
      hex.push_back(kUpperHex[u & 15]);
      u >>= 4;
    } while (u != 0);
    // Precision raises the minimum digit count above 4: %.6U of 0x41 gives U+000041.
    const std::size_t minDigits = dir.prec > 4 ? static_cast<std::size_t>(dir.prec) : 4;
    while (hex.size() < minDigits) hex.push_back('0');
    std::reverse(hex.begin(), hex.end());
    std::string s = "U+" + hex;
    // '#' appends the quoted character only for a non-negative value up to U+10FFFF that IsPrint
    // accepts.
    if (dir.sharp && !negative && magnitude <= 0x10FFFF && IsPrint(static_cast<char32_t>(magnitude))) {
      s += " '";
      AppendRune(s, static_cast<char32_t>(magnitude));
      s += "'";
    }
    Pad(out, s, dir, false);
  }

  void PrintFloat(const Arg& arg, char32_t verb, const Directive& dir) {
    switch (verb) {
      case U'v':
        // %v of a float is %g with the shortest digits.
        FormatFloat(out, arg.floatValue(), arg.floatBits(), 'g', dir, -1);
        return;
      case U'b':
      case U'g':
      case U'G':
      case U'x':
      case U'X':
        FormatFloat(out, arg.floatValue(), arg.floatBits(), static_cast<char>(verb), dir, -1);
        return;
      case U'e':
      case U'E':
      case U'f':
      case U'F':
        FormatFloat(out, arg.floatValue(), arg.floatBits(), static_cast<char>(verb), dir, 6);
        return;
      default:
        BadVerb(arg, verb, dir);
        return;
    }
  }

  void PrintText(const Arg& arg, char32_t verb, const Directive& dir) {
    std::string_view text = arg.text();
    if (verb == U'x' || verb == U'X') {
      PrintHex(text, verb == U'X', dir);
      return;
    }
    if (verb != U'v' && verb != U's' && verb != U'q') {
      BadVerb(arg, verb, dir);
      return;
    }
    // The precision cuts by runes, not bytes, before quoting and padding: %.2s of "héllo" gives
    // "hé".
    if (dir.prec >= 0) {
      std::size_t pos = 0;
      for (int n = 0; n < dir.prec && pos < text.size(); ++n) {
        std::size_t size = 0;
        DecodeRune(text.substr(pos), size);
        pos += size;
      }
      text = text.substr(0, pos);
    }
    // Plain strings under %#v are quoted like %q; Stringers print their text unquoted.
    if (verb == U'q' || (dir.sharpV && arg.kind() == Arg::Kind::String)) {
      // '#' prefers a backquoted raw literal whenever CanBackquote allows one.
      if (dir.sharp && CanBackquote(text)) {
        Pad(out, "`" + std::string(text) + "`", dir);
      } else {
        Pad(out, Quote(text, dir.plus), dir);
      }
      return;
    }
    Pad(out, text, dir);
  }

  // %x/%X of texts and bytes: two hex digits per byte; the precision limits the bytes encoded.
  void PrintHex(std::string_view bytes, bool upper, const Directive& dir) {
    const std::string_view table = upper ? kUpperHex : kLowerHex;
    // "hi" with %x gives 6869, with % x "68 69", and with %# x "0x68 0x69".
    const std::size_t limit = dir.prec >= 0 ? std::min(static_cast<std::size_t>(dir.prec), bytes.size()) : bytes.size();
    std::string hex;
    for (std::size_t i = 0; i < limit; ++i) {
      if (i > 0 && dir.space) hex.push_back(' ');
      if (dir.sharp && (i == 0 || dir.space)) hex += upper ? "0X" : "0x";
      const auto b = static_cast<unsigned char>(bytes[i]);
      hex.push_back(table[b >> 4]);
      hex.push_back(table[b & 15]);
    }
    Pad(out, hex, dir);
  }

  void PrintBytes(const Arg& arg, char32_t verb, const Directive& dir) {
    const std::string& bytes = arg.text();
    switch (verb) {
      // %s and %q treat bytes as text, and %x prints them as hex. Other verbs print each byte as
      // an unsigned integer in brackets, so %v of bytes 1, 2 gives [1 2].
      case U's':
      case U'q':
        PrintText(arg, verb, dir);
        return;
      case U'x':
      case U'X':
        PrintHex(bytes, verb == U'X', dir);
        return;
      default:
        break;
    }
    // %#v and %#d give a literal with each byte in hex: []byte{0x1, 0x2}.
    if (dir.sharpV && (verb == U'v' || verb == U'd')) {
      out += "[]byte{";
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += ", ";
        Directive hex;
        hex.sharp = true;
        FormatInteger(out, static_cast<unsigned char>(bytes[i]), false, 16, false, hex, 'x');
      }
      out += "}";
      return;
    }
    out += "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i > 0) out.push_back(' ');
      PrintArg(Arg(static_cast<unsigned char>(bytes[i])), verb, dir);
    }
    out += "]";
  }

  void PrintList(const Arg& arg, char32_t verb, const Directive& dir) {
    const auto& items = arg.items();
    // Items are printed with the list's own verb and directive, so %x applies to each item.
    out += dir.sharpV ? arg.typeName() + "{" : "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out += dir.sharpV ? ", " : " ";
      PrintArg(items[i], verb, dir);
    }
    out += dir.sharpV ? "}" : "]";
  }

  void PrintMap(const Arg& arg, char32_t verb, const Directive& dir) {
    const auto& items = arg.items();
    out += dir.sharpV ? arg.typeName() + "{" : "map[";
    // Items are read as key, value pairs in their stored order; an odd last item is skipped.
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
      if (i > 0) out += dir.sharpV ? ", " : " ";
      PrintArg(items[i], verb, dir);
      out.push_back(':');
      PrintArg(items[i + 1], verb, dir);
    }
    out += dir.sharpV ? "}" : "]";
  }
};

// Reads a decimal number in format[pos, end); gives false (and moves to `end`) when it is too large.
bool ParseNumber(std::string_view format, std::size_t& pos, std::size_t end, int& value) {
  // Reading stops at the first non-digit or at `end`, and found stays false when no digit was
  // read. The limit is checked before each further digit. On overflow the rest up to `end` is
  // skipped.
  value = 0;
  bool found = false;
  while (pos < end && format[pos] >= '0' && format[pos] <= '9') {
    if (value > kMaxNumber) {
      pos = end;
      value = 0;
      return false;
    }
    value = value * 10 + (format[pos] - '0');
    found = true;
    ++pos;
  }
  return found;
}

// The state of one Sprintf call's walk over its operands.
struct ArgCursor {
  std::span<const Arg> args;
  std::size_t next = 0;
  bool reordered = false;  // an explicit [n] index was used
  bool goodIndex = true;   // every [n] of the current verb named an operand

  // Reads an explicit "[n]" operand index at `pos`; gives whether one was found.
  bool ReadIndex(std::string_view format, std::size_t& pos) {
    // Any '[' marks the call as reordered, which turns off the EXTRA report at the end.
    if (pos >= format.size() || format[pos] != '[') return false;
    reordered = true;
    const std::size_t close = format.find(']', pos + 1);
    // An unclosed or too-short bracket consumes only the '[' and marks the verb bad.
    if (format.size() - pos < 3 || close == std::string_view::npos) {
      ++pos;
      goodIndex = false;
      return false;
    }
    std::size_t p = pos + 1;
    int n = 0;
    const bool ok = ParseNumber(format, p, close, n) && p == close;
    pos = close + 1;
    // Indexes are 1-based: [2] selects args[1]. A well-formed index out of range still returns
    // true but marks the verb bad.
    if (ok && n >= 1 && static_cast<std::size_t>(n) <= args.size()) {
      next = static_cast<std::size_t>(n - 1);
      return true;
    }
    goodIndex = false;
    return ok;
  }

  // Takes an integer operand for '*'; gives false when there is none or it is no integer in range.
  bool TakeInt(int& value) {
    value = 0;
    if (next >= args.size()) return false;
    const Arg& a = args[next++];
    // A '*' operand must be an integer within ±kMaxNumber. Any other operand is still consumed,
    // and the width or precision counts as bad.
    if (a.kind() == Arg::Kind::Int && a.intValue() >= -kMaxNumber && a.intValue() <= kMaxNumber) {
      value = static_cast<int>(a.intValue());
      return true;
    }
    if (a.kind() == Arg::Kind::Uint && a.uintValue() <= static_cast<std::uint64_t>(kMaxNumber)) {
      value = static_cast<int>(a.uintValue());
      return true;
    }
    return false;
  }
};

// Appends the %!(EXTRA type=value, ...) list of unused operands.
void AppendExtra(Printer& p, std::span<const Arg> extra) {
  // Each unused operand appears as its type name, '=' and its %v form; nil operands appear as
  // <nil>.
  p.out += "%!(EXTRA ";
  for (std::size_t i = 0; i < extra.size(); ++i) {
    if (i > 0) p.out += ", ";
    if (extra[i].kind() == Arg::Kind::Nil) {
      p.out += "<nil>";
      continue;
    }
    p.out += extra[i].typeName();
    p.out += "=";
    p.PrintArg(extra[i], U'v', Directive{});
  }
  p.out += ")";
}

std::string Format(std::string_view format, std::span<const Arg> args, bool wrapAllowed, std::optional<Error>* cause) {
  Printer p(wrapAllowed);
  p.out.reserve(format.size() + args.size() * 8);
  ArgCursor cur{args};
  const std::size_t end = format.size();
  std::size_t pos = 0;
  while (pos < end) {
    const std::size_t pct = format.find('%', pos);
    if (pct == std::string_view::npos) {
      p.out.append(format.substr(pos));
      break;
    }
    p.out.append(format.substr(pos, pct - pos));
    pos = pct + 1;
    // goodIndex is reset for each verb, while `reordered` stays set for the rest of the call.
    cur.goodIndex = true;
    Directive dir;
    for (; pos < end; ++pos) {
      const char c = format[pos];
      if (c == '+') {
        dir.plus = true;
      } else if (c == '-') {
        dir.minus = true;
        // '-' overrides '0' whichever comes first.
        dir.zero = false;
      } else if (c == '#') {
        dir.sharp = true;
      } else if (c == ' ') {
        dir.space = true;
      } else if (c == '0') {
        dir.zero = !dir.minus;
      } else {
        break;
      }
    }
    // An index may come before the width. afterIndex records that an index was just read, so a
    // literal width right after it makes the verb BADINDEX, while '*' is allowed.
    bool afterIndex = cur.ReadIndex(format, pos);
    if (pos < end && format[pos] == '*') {
      ++pos;
      if (!cur.TakeInt(dir.width)) {
        p.out += "%!(BADWIDTH)";
        dir.width = -1;
      } else if (dir.width < 0) {
        // Negative '*' width means left alignment: -5 becomes width 5 with '-'.
        dir.width = -dir.width;
        dir.minus = true;
        dir.zero = false;
      }
      afterIndex = false;
    } else {
      int width = 0;
      dir.width = ParseNumber(format, pos, end, width) ? width : -1;
      if (afterIndex && dir.width >= 0) cur.goodIndex = false;
    }
    // A '.' counts only when something follows it; a precision without digits is 0, so %.f prints
    // no fraction.
    if (pos + 1 < end && format[pos] == '.') {
      ++pos;
      if (afterIndex) cur.goodIndex = false;
      afterIndex = cur.ReadIndex(format, pos);
      if (pos < end && format[pos] == '*') {
        ++pos;
        // Negative '*' precision is bad, unlike a negative width.
        if (!cur.TakeInt(dir.prec) || dir.prec < 0) {
          p.out += "%!(BADPREC)";
          dir.prec = -1;
        }
        afterIndex = false;
      } else {
        int prec = 0;
        dir.prec = ParseNumber(format, pos, end, prec) ? prec : 0;
      }
    }
    // A last index may sit just before the verb, as in %[2]d.
    if (!afterIndex) afterIndex = cur.ReadIndex(format, pos);
    if (pos >= end) {
      p.out += "%!(NOVERB)";
      break;
    }
    std::size_t verbSize = 0;
    // Verb is decoded as a whole rune, so a non-ASCII verb appears intact in a marker.
    const char32_t verb = DecodeRune(format.substr(pos), verbSize);
    pos += verbSize;
    // %% writes a percent sign without using an operand, even after flags.
    if (verb == U'%') {
      p.out.push_back('%');
      continue;
    }
    // Bad indexes and missing operands write markers without consuming an operand.
    if (!cur.goodIndex) {
      p.out += "%!";
      AppendRune(p.out, verb);
      p.out += "(BADINDEX)";
      continue;
    }
    if (cur.next >= args.size()) {
      p.out += "%!";
      AppendRune(p.out, verb);
      p.out += "(MISSING)";
      continue;
    }
    if (verb == U'v') {
      // %#v asks for the literal form; '+' on %v names struct fields and adds no sign.
      dir.sharpV = dir.sharp;
      dir.sharp = false;
      dir.plus = false;
    }
    p.PrintArg(args[cur.next++], verb, dir);
  }
  // Leftover operands are reported only when no explicit index was used, since reordering may skip
  // operands.
  if (!cur.reordered && cur.next < args.size()) AppendExtra(p, args.subspan(cur.next));
  // `cause` receives the first %w error, or nothing when there was none.
  if (cause) *cause = p.wrapped;
  return std::move(p.out);
}

// Only String-kind operands count as text for Sprint's spacing; Stringers and errors do not.
bool IsText(const Arg& a) { return a.kind() == Arg::Kind::String; }

}  // namespace

std::string SprintfArgs(std::string_view format, std::span<const Arg> args) {
  return Format(format, args, false, nullptr);
}

std::string SprintArgs(std::span<const Arg> args) {
  Printer p(false);
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A blank goes only between two neighbours that are both non-text: Sprint("a", 1, 2, "b")
    // gives "a1 2b".
    if (i > 0 && !IsText(args[i - 1]) && !IsText(args[i])) p.out.push_back(' ');
    p.PrintArg(args[i], U'v', Directive{});
  }
  return std::move(p.out);
}

// Sprintln always separates operands with a blank and ends with a newline.
std::string SprintlnArgs(std::span<const Arg> args) {
  Printer p(false);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) p.out.push_back(' ');
    p.PrintArg(args[i], U'v', Directive{});
  }
  p.out.push_back('\n');
  return std::move(p.out);
}

// Only this entry point allows %w. The text is formatted in full, and the error also links to the
// %w operand, so Is and HasText can reach it.
Error ErrorfArgs(std::string_view format, std::span<const Arg> args) {
  std::optional<Error> cause;
  std::string text = Format(format, args, true, &cause);
  if (cause) return Error(std::move(text), *cause);
  return Error(std::move(text));
}

// Identity is the shared State pointer: copies of one Error match each other, while two errors
// with equal text do not.
bool Error::Is(const Error& target) const {
  for (const State* s = state_.get(); s != nullptr; s = s->cause.get()) {
    if (s == target.state_.get()) return true;
  }
  return false;
}

// Whole texts are compared along the chain, so a text that merely contains `text` does not match.
bool Error::HasText(std::string_view text) const {
  for (const State* s = state_.get(); s != nullptr; s = s->cause.get()) {
    if (s->text == text) return true;
  }
  return false;
}

}  // namespace dz::core
