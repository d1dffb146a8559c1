/*
 * Fills a legacy VQR3 record from an assignment. It fails before any part is filled when the
 * client is missing or empty. Otherwise every part copies its share of the assignment, and the
 * phase is turned into its legacy name last.
 */
#include "core/fmt.h"
#include "core/types/is_empty.h"
#include "model/assignment.h"
#include "model/business.h"
#include "model/vqr/vqr_parsers.h"
#include "model/vqr/vqr_records.h"
#include "recordio/emptiness.h"

namespace dz::model::vqr {

core::Status VQR3::FromModel(const model::Assignment* assignment) {
  if (assignment == nullptr) return core::Fail(core::NewError("assignment is nil"));
  const model::Assignment& a = *assignment;
  // Nothing in the record changes when this check fails.
  if (!a.Meta.Client || core::IsEmpty(*a.Meta.Client)) {
    return core::Fail(core::Errorf("assignment.Meta.Client is nil or empty for Assignment ID: %s", a.GetID()));
  }
  // A part whose conversion fails keeps what it had filled by then; the export goes on.
  (void)daten.FromModel(a);
  auftrag.FromModel(a);
  (void)beauftragung.FromModel(a);
  forderung.FromModel(a);
  (void)aktendaten.FromModel(a);
  kontoEinspeisender.FromModel(a.Bank);
  glaubigerdaten.FromModel(a);
  schuldnerdaten.FromModel(a);
  leistungen.FromModel(a.Services);
  (void)ergebnis.FromModel(a.Services);
  key.ID = a.BaseModelUUID.ID;
  // The part call above drops its own status. Converting the phase again here is what lets an
  // unknown phase reach the caller after every other part is filled.
  auto stage = VQRPhase(a.PhaseID);
  if (!stage) {
    aktendaten.Stadium.reset();
    return core::Fail(core::Errorf("invalid PhaseID: %w", stage.error()));
  }
  aktendaten.Stadium = *stage;
  aktendaten.Telefon = a.Phone;
  return {};
}

}  // namespace dz::model::vqr
