#pragma once

#include <optional>
#include <string>

#include "core/error.h"

namespace dz::model::vqr {

// The phase identifier ("prec", "c", "postc", "sv") of a legacy stage: an identifier, its legacy
// name or its digit 1 to 4, compared after lower-casing. Fails with "Stadium ist leer" for an empty
// input and "ungültiges Stadium: %v" for an unknown one.
core::Result<std::string> VQRParsePhase(const std::optional<std::string>& stage);

// The legacy name of a phase identifier (compared after lower-casing). Fails with
// "Phase ist leer" and "ungültige Phase: %s".
core::Result<std::string> VQRPhase(const std::optional<std::string>& phase);

// The type identifier ("eil", "ger", "std", "b2b", "dou") of a legacy order type: an identifier
// or its legacy name, compared after lower-casing. Fails with "Auftragsart ist leer" and
// "ungültige Auftragsart: %s".
core::Result<std::string> VQRParseType(const std::optional<std::string>& orderType);

// The legacy name of a type identifier (compared after lower-casing). Fails with
// "Auftragsart ist leer" and "ungültige Auftragsart: %s".
core::Result<std::string> VQRType(const std::optional<std::string>& type);

}  // namespace dz::model::vqr
