/*
 * Maps legacy German phase and order-type words to model identifiers and back, using two fixed
 * tables and one lower-casing lookup. VQRParsePhase and VQRParseType accept an identifier, a
 * legacy name or, for phases, a digit, and return the identifier. VQRPhase and VQRType accept only
 * the identifier and return the legacy name.
 */
#include "model/vqr/vqr_parsers.h"

#include <array>
#include <string_view>

#include "core/fmt.h"
#include "core/types/is_empty.h"
#include "core/unicode.h"

namespace dz::model::vqr {

namespace {

// One model identifier with its legacy name and, for phases, its digit.
struct LegacyWord {
  // The model identifier; it is the one form that every lookup accepts.
  std::string_view id;
  std::string_view name;
  // Empty for order types, so Find never matches an order type by digit.
  std::string_view digit;
};

// Phases in digit order; the digit column is matched only with Accept::Any.
constexpr std::array<LegacyWord, 4> kPhases{{
    {"prec", "Vorgerichtlich", "1"},
    {"c", "Gerichtlich", "2"},
    {"postc", "Nachgerichtlich", "3"},
    {"sv", "Überwachung", "4"},
}};

constexpr std::array<LegacyWord, 5> kTypes{{
    {"eil", "Eilauftrag", ""},
    {"ger", "Geringauftrag", ""},
    {"std", "Standardauftrag", ""},
    {"b2b", "Standardauftrag B2B", ""},
    {"dou", "Doublette", ""},
}};

// Which forms of a word an operation accepts.
enum class Accept { Identifier, Any };

// The word whose accepted forms match `input` after lower-casing, or nullptr.
template <std::size_t N>
const LegacyWord* Find(const std::array<LegacyWord, N>& words, std::string_view input, Accept accept) {
  // Lower-casing both sides makes "PREC" and "Prec" find the same entry. Digits are compared as
  // given because they have no case.
  const std::string lowered = core::ToLower(input);
  for (const LegacyWord& w : words) {
    if (lowered == core::ToLower(w.id)) return &w;
    // With Any, "gerichtlich" matches the name of "c" and "2" matches its digit. With Identifier,
    // only "c" matches.
    if (accept == Accept::Any && (lowered == core::ToLower(w.name) || (!w.digit.empty() && lowered == w.digit))) {
      return &w;
    }
  }
  // Unknown input gives nullptr, which each caller turns into its own error message.
  return nullptr;
}

}  // namespace

core::Result<std::string> VQRParsePhase(const std::optional<std::string>& stage) {
  // An absent or empty input fails before the lookup, so the tables are never searched for it.
  if (core::IsEmpty(stage)) return core::Fail(core::NewError("Stadium ist leer"));
  const LegacyWord* w = Find(kPhases, *stage, Accept::Any);
  if (w == nullptr) return core::Fail(core::Errorf("ungültiges Stadium: %v", *stage));
  return std::string(w->id);
}

core::Result<std::string> VQRPhase(const std::optional<std::string>& phase) {
  if (core::IsEmpty(phase)) return core::Fail(core::NewError("Phase ist leer"));
  const LegacyWord* w = Find(kPhases, *phase, Accept::Identifier);
  if (w == nullptr) return core::Fail(core::Errorf("ungültige Phase: %s", *phase));
  return std::string(w->name);
}

core::Result<std::string> VQRParseType(const std::optional<std::string>& orderType) {
  if (core::IsEmpty(orderType)) return core::Fail(core::NewError("Auftragsart ist leer"));
  const LegacyWord* w = Find(kTypes, *orderType, Accept::Any);
  if (w == nullptr) return core::Fail(core::Errorf("ungültige Auftragsart: %s", *orderType));
  return std::string(w->id);
}

core::Result<std::string> VQRType(const std::optional<std::string>& type) {
  if (core::IsEmpty(type)) return core::Fail(core::NewError("Auftragsart ist leer"));
  const LegacyWord* w = Find(kTypes, *type, Accept::Identifier);
  if (w == nullptr) return core::Fail(core::Errorf("ungültige Auftragsart: %s", *type));
  return std::string(w->name);
}

}  // namespace dz::model::vqr
