/*
 * Turns user-entered IBAN text into a normalised, checked value and moves it through the record
 * formats. Iban::FromString copies text that already holds only digits and upper-case letters, and
 * sends any other text through normalizeIban to drop white space and upper-case it. It then passes
 * the result to validateIban, whose last check is ibanMod97, and stores it only when every check
 * passes. The ValueTraits readers for JSON, YAML, XML and plain text all go through FromString.
 * The writers emit the stored text unchanged.
 */
#include "core/types/iban.h"

#include "core/fmt.h"
#include "core/types/json_text.h"
#include "core/unicode.h"

namespace dz::core {

namespace {

bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiLetter(char c) { return IsAsciiUpper(c) || (c >= 'a' && c <= 'z'); }

// Whether the text is already in normal form: only ASCII digits and upper-case letters, as a
// server hands out the IBANs it has stored. Such a text needs no trimming or case mapping.
bool IsCompactUpper(std::string_view text) {
  // Empty text passes this loop, so an empty input skips normalizeIban and fails later in
  // validateIban as "iban: empty".
  for (const char c : text) {
    if (!IsAsciiDigit(c) && !IsAsciiUpper(c)) return false;
  }
  return true;
}

}  // namespace

std::string normalizeIban(std::string_view text) {
  std::string compact;
  // Outer blanks go first, and the loop drops any inner ones. For example, " de89 3704 " becomes
  // "de893704" before upper-casing.
  text = TrimSpace(text);
  while (!text.empty()) {
    std::size_t size = 0;
    // Whole characters are decoded, so a multi-byte space is dropped as a unit and other
    // multi-byte characters are kept intact for validateIban to quote.
    const char32_t r = DecodeRune(text, size);
    if (!IsSpace(r)) compact.append(text.substr(0, size));
    text.remove_prefix(size);
  }
  return ToUpper(compact);
}

int ibanMod97(std::string_view text) {
  // Fewer than four characters leave nothing to rotate, so -1 is returned; validateIban has
  // already ruled this out by length.
  if (text.size() < 4) return -1;
  int remainder = 0;
  // The first four characters count as if they stood at the end.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The index is rotated so that reading starts at character 4 and wraps round to characters 0
    // to 3 last. "GB82WEST…" is therefore read as "WEST…GB82".
    const char c = text[(i + 4) % text.size()];
    if (IsAsciiDigit(c)) {
      // The remainder stays below 97, so even remainder * 100 + 35 is at most 9635 and never
      // overflows an int.
      remainder = (remainder * 10 + (c - '0')) % 97;
    } else if (IsAsciiLetter(c)) {
      // Letters stand for two decimal digits, from 'A' = 10 to 'Z' = 35, which is why the
      // remainder is shifted by 100. Lower-case letters get the same values.
      const int value = (c >= 'a' ? c - 'a' : c - 'A') + 10;
      remainder = (remainder * 100 + value) % 97;
    } else {
      return -1;
    }
  }
  return remainder;
}

Status validateIban(std::string_view text) {
  if (text.empty()) return Fail(NewError("iban: empty"));
  // The length is counted in bytes, so a multi-byte character counts more than once.
  if (text.size() < 15 || text.size() > 34) return Fail(Errorf("iban: invalid length %d", text.size()));
  // Lower-case letters pass this check but fail in the character loop below, so they are reported
  // as invalid characters.
  if (!IsAsciiLetter(text[0]) || !IsAsciiLetter(text[1]))
    return Fail(Errorf("iban: invalid country code %q", text.substr(0, 2)));
  if (!IsAsciiDigit(text[2]) || !IsAsciiDigit(text[3]))
    return Fail(Errorf("iban: invalid check digits %q", text.substr(2, 2)));
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsAsciiDigit(text[i]) || IsAsciiUpper(text[i])) continue;
    // Quote the whole character that starts here, as a rune literal.
    std::size_t size = 0;
    // All earlier bytes are ASCII, so byte i begins a character and the whole character is decoded
    // for the message.
    const char32_t r = DecodeRune(text.substr(i), size);
    return Fail(Errorf("iban: invalid character %q", static_cast<std::int32_t>(r)));
  }
  const int remainder = ibanMod97(text);
  // A correct IBAN leaves remainder 1. A -1 cannot reach this point, because the loop above has
  // already rejected every character ibanMod97 refuses.
  if (remainder != 1) return Fail(Errorf("iban: checksum failed (mod97=%d, %s)", remainder, text));
  return {};
}

Status Iban::FromString(std::string_view text) {
  std::string normalised = IsCompactUpper(text) ? std::string(text) : normalizeIban(text);
  // text_ is assigned only after validation, so a failed call leaves the previous IBAN in place.
  if (auto valid = validateIban(normalised); !valid) return valid;
  text_ = std::move(normalised);
  return {};
}

// A default Iban holds empty text, so it fails here with "iban: empty".
Status Iban::Validate() const { return validateIban(text_); }

std::string Iban::Formatted() const {
  std::string out;
  for (std::size_t i = 0; i < text_.size(); i += 4) {
    if (i > 0) out.push_back(' ');
    // append clamps to the text's end, so 22 characters give five groups of four and one of two.
    out.append(text_, i, 4);
  }
  return out;
}

Result<Iban> NewIbanFromString(std::string_view text) {
  Iban iban;
  if (auto status = iban.FromString(text); !status) return Fail(status.error());
  return iban;
}

std::optional<std::string> ToStringPtr(const std::optional<Iban>& iban) {
  if (!iban) return std::nullopt;
  return iban->String();
}

void ValueTraits<Iban>::AppendJSON(std::string& out, const Iban& v) { AppendJSONString(out, v.String()); }

Status ValueTraits<Iban>::ReadJSON(Iban& v, const JsonToken& token) {
  switch (token.kind) {
    case JsonToken::Kind::Null:
      v = Iban();
      return {};
    case JsonToken::Kind::String:
      // JSON text goes through FromString, so spaces and lower case in the document are accepted
      // and normalised.
      return v.FromString(token.text);
    default:
      return Fail(JsonTypeError(token, Noun.one));
  }
}

Status ValueTraits<Iban>::ReadYAML(Iban& v, const YamlToken& token) {
  switch (token.kind) {
    case YamlToken::Kind::Null:
      return v.FromString({});
    case YamlToken::Kind::Scalar:
      return v.FromString(token.text);
    default:
      return Fail(YamlTypeError(token, Noun.one));
  }
}

}  // namespace dz::core
