#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dz::recordio {

// Whether `c` is whitespace between JSON tokens.
inline bool IsJSONSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the JSON value that starts at `start` (no whitespace) ends, found by a scan that knows
// strings and brackets only: one past its last byte, or npos when it runs to the end of `s`
// without closing. A scalar ends before whitespace, ',', ':' or a closing bracket.
std::size_t JSONValueEnd(std::string_view s, std::size_t start);

// The first JSON value of `s` after leading whitespace; when the value does not end, everything
// from its start (so that the parser reports what is wrong).
std::string_view FirstJSONValue(std::string_view s);

// Walks the structure of a top-level JSON array as its text arrives: the '[', each element (found
// by JSONValueEnd, not checked otherwise), the commas and the ']'. It keeps no positions, so the
// text may be cut at its front between calls.
class JSONArrayScanner {
 public:
  // What Next found.
  enum class Token {
    More,       // the text ends before the next token is whole
    Open,       // the '['
    Element,    // one element, [begin, end)
    Comma,      // a ',' after an element
    Close,      // the ']'; nothing more is scanned
    Malformed,  // anything else in the array's place
  };
  // A token and where it lies.
  struct Step {
    Token token = Token::More;
    std::size_t begin = 0;
    std::size_t end = 0;
  };

  // The next token of `text` at or after `at` (white space is skipped); `at` moves past it, and
  // stays at the start of a token that is not whole yet.
  Step Next(std::string_view text, std::size_t& at);

 private:
  enum class Expect { Open, FirstElement, Element, Separator, Done };
  Expect expect_ = Expect::Open;
};

// The positions of the structure of a top-level JSON array: its '[', then the ',' or ']' after
// each element, so element i lies between positions i and i + 1 (an empty array gives its '['
// alone). Nothing when `s` (after whitespace) is no array whose brackets, strings and commas
// balance, or when it is larger than the positions can count; the elements themselves are not
// checked.
std::optional<std::vector<std::uint32_t>> JSONArraySeparators(std::string_view s);

// The texts of the elements of a top-level JSON array, as JSONArraySeparators finds them: each
// between its separators, white space around it included. Nothing when JSONArraySeparators
// finds nothing.
std::optional<std::vector<std::string_view>> JSONArrayElements(std::string_view s);

}  // namespace dz::recordio
