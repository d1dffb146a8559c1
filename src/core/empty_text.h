#pragma once

#include <string_view>

namespace dz::core {

// Whether a text counts as empty: nothing but white space, or the nil-UUID text
// "00000000-0000-0000-0000-000000000000".
bool IsEmptyText(std::string_view text);

}  // namespace dz::core
