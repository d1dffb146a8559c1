#pragma once

// The texts of decoding errors for a value of another kind than the one expected, in the words a
// user of the records knows: "a text where the whole number member capacity of a partner was
// expected", "an object where a list of partners was expected".

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.h"

namespace dz::core {

// The kinds of JSON values.
enum class JsonKind { Null, Bool, Number, String, Object, Array };

// A truth value in words, found or expected; the words take no article ("true or false where a
// text was expected").
inline constexpr std::string_view kTrueOrFalse = "true or false";

// A kind of value in words, in the singular and the plural ("point in time", "points in time").
struct ValueNoun {
  // The singular, without article.
  std::string_view one;
  // The plural.
  std::string_view many;
};

// Where a decoder found a value. It is put into words only when an error needs them, so that
// knowing it costs a decoder nothing on the way.
class ValuePlace {
 public:
  // What was expected at this place for a value of kind `kind` ("whole number"), with its article:
  // "the whole number member capacity of a partner", or "a whole number" where no member is known.
  virtual std::string Expected(std::string_view kind) const = 0;

 protected:
  ~ValuePlace() = default;
};

// `phrase` with its indefinite article: "an identifier", "a partner"; kTrueOrFalse stays as it is.
std::string WithArticle(std::string_view phrase);

// The expected value of kind `kind` at the member `member` (JSON keys joined by points) of a record
// named `record` in words: "the whole number member capacity of a partner"; an element of the
// member (`inElement`, the member being a list or an object of them): "a whole number in member
// counts of a partner".
std::string MemberExpected(std::string_view kind, std::string_view member, std::string_view record, bool inElement);

// What was expected for a value of kind `kind` at `place`; "a point in time" when no place is known.
std::string Expected(std::string_view kind, const ValuePlace* place);

// The most characters of a number's literal that an error quotes.
inline constexpr std::size_t kNumberCharacters = 40;

// What a decoder found, for a JSON value of kind `kind`: "null", "true or false", "a text", "an
// object", "a list", and "the number 1.5" when the number's literal is given (cut after
// kNumberCharacters characters), else "a number".
std::string FoundJson(JsonKind kind, std::string_view numberLiteral = {});
// What a decoder found, for the JSON value `value`.
std::string FoundJson(const nlohmann::json& value);

// The decoding error "<found> where <expected> was expected".
Error MismatchError(std::string_view found, std::string_view expected);

// The decoding error of a key that names no member of a record named `record` in words: `a customer
// has no member "nickname"` (a long key is cut).
Error UnknownMemberError(std::string_view key, std::string_view record);

// The decoding error of a text that does not read as a value of kind `kind`: `"abc" does not read
// as a whole number`.
Error UnreadableTextError(std::string_view text, std::string_view kind);

// The decoding error of a number beyond what a value of kind `kind` holds: `"128" is out of range
// for a whole number from -128 to 127`, or at `place`: `"1e400" is out of range for the whole
// number member capacity of a partner`.
Error OutOfRangeError(std::string_view text, std::string_view kind, const ValuePlace* place = nullptr);

}  // namespace dz::core
