#pragma once

// The numbers of a JSON text that the parser refuses, found so that a reader can say where they
// were given and what was expected there.

#include <string>
#include <string_view>

#include "core/error.h"

namespace dz::recordio {

// The character that begins the text a number beyond the parser's range is written as. Input
// holds it only as the escape "\u0001": JSON allows no control character in a text as it stands.
inline constexpr char kBeyondRangeMark = '\x01';

// A JSON text whose numbers beyond the parser's range are written as texts: kBeyondRangeMark
// followed by the number's literal.
struct MarkedNumbers {
  std::string text;
  // The first number marked; empty when none is.
  std::string first;
};

// `text` with its numbers beyond the parser's range marked: whole numbers outside the 64-bit
// integers (signed when negative, else unsigned) and numbers beyond the range of a double. None is
// marked when the text holds the escape "\u0001" (a text would then read as a mark). Fails with
// the first literal outside texts that is no JSON number: `"01" does not read as a number`.
core::Result<MarkedNumbers> MarkNumbersBeyondRange(std::string_view text);

}  // namespace dz::recordio
