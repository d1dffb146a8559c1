/*
 * Decides whether a text counts as empty: blank after trimming, or exactly the nil-UUID text.
 */
#include "core/empty_text.h"

#include "core/unicode.h"

namespace dz::core {

bool IsEmptyText(std::string_view text) {
  return TrimSpace(text).empty() || text == "00000000-0000-0000-0000-000000000000";
}

}  // namespace dz::core
