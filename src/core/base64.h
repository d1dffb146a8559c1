#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace dz::core {

// Encodes bytes as standard Base64 (RFC 4648 alphabet with "+" and "/", padded with "=").
std::string Base64Encode(std::string_view bytes);

// Decodes standard, padded Base64. Carriage returns and line feeds are skipped anywhere;
// any other character outside the alphabet, missing or misplaced padding and text after
// the padding fail with "illegal base64 data at input byte %d". The result holds exactly
// the bytes the text encodes.
Result<std::string> Base64Decode(std::string_view text);

}  // namespace dz::core
