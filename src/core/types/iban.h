#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/types/value_traits.h"

namespace dz::core {

// An IBAN, kept normalised (no white space, upper case) and validated whenever it is read.
// The empty text means no IBAN.
class Iban {
 public:
  // The type name printed by %T.
  static constexpr std::string_view TypeName = "types.Iban";

  // No IBAN.
  Iban() = default;

  // Normalises, validates and stores `text`; on error the stored value stays as it was.
  Status FromString(std::string_view text);
  // The validation result of the stored text.
  Status Validate() const;
  // The stored text.
  const std::string& String() const { return text_; }
  // The stored text.
  const std::string& ToString() const { return text_; }
  // The stored text in groups of four separated by blanks (DE89 3704 0044 0532 0130 00); empty for no IBAN.
  std::string Formatted() const;
  // Whether no IBAN is stored.
  bool IsEmpty() const { return text_.empty(); }

  // IBANs compare by their stored text.
  friend bool operator==(const Iban&, const Iban&) = default;

 private:
  std::string text_;
};

// A new Iban filled by FromString, or its error.
Result<Iban> NewIbanFromString(std::string_view text);
// The stored text of a present Iban; absent stays absent.
std::optional<std::string> ToStringPtr(const std::optional<Iban>& iban);

// Trims the text, removes every white-space character and upper-cases it.
std::string normalizeIban(std::string_view text);
// Checks, in order: not empty, 15..34 bytes, two ASCII letters, two ASCII digits, only digits
// and upper-case letters, ISO 7064 MOD 97-10 remainder 1. The first failing check gives the
// error ("iban: empty", "iban: invalid length %d", "iban: invalid country code %q",
// "iban: invalid check digits %q", "iban: invalid character %q",
// "iban: checksum failed (mod97=%d, %s)").
Status validateIban(std::string_view text);
// The ISO 7064 MOD 97-10 remainder of an IBAN (first four characters moved to the end,
// letters counted 10..35); -1 when a character is neither digit nor ASCII letter.
int ibanMod97(std::string_view text);

// Iban in every record format: its stored text; every reader validates.
template <>
struct ValueTraits<Iban> {
  static constexpr std::string_view Name = Iban::TypeName;
  static constexpr ValueNoun Noun{"IBAN", "IBANs"};
  static std::string Text(const Iban& v) { return v.String(); }
  static void AppendJSON(std::string& out, const Iban& v);
  static nlohmann::json YAML(const Iban& v) { return v.String(); }
  static std::string XML(const Iban& v) { return v.String(); }
  static Status ReadJSON(Iban& v, const JsonToken& token);
  static Status ReadYAML(Iban& v, const YamlToken& token);
  static Status ReadXML(Iban& v, std::string_view text) { return v.FromString(text); }
  static Status ReadText(Iban& v, std::string_view text) { return v.FromString(text); }
  static bool IsEmpty(const Iban& v) { return v.IsEmpty(); }
};

}  // namespace dz::core
