/*
 * Gathers the description functions of the model record types into one static table, grouped as
 * shared parts, business records, assignments, and states with history, and hands it out as a
 * span.
 */
#include "model/record_types.h"

#include "model/assignment.h"
#include "model/business.h"
#include "model/history.h"
#include "model/meta.h"
#include "model/parts.h"
#include "model/state.h"

namespace dz::model {

std::span<const recordio::TypeInfoFn> AllRecordTypes() {
  using recordio::TypeInfoOf;
  // A static constexpr array of function pointers lives for the whole program, so the returned
  // span never dangles; a type left out of this list is not reached by the sweeps.
  static constexpr recordio::TypeInfoFn kTypes[] = {
      // Shared parts.
      &TypeInfoOf<BaseModelID>, &TypeInfoOf<BaseModelUUID>, &TypeInfoOf<Notes>, &TypeInfoOf<Tax>,
      &TypeInfoOf<Legal>, &TypeInfoOf<Address>, &TypeInfoOf<Bank>, &TypeInfoOf<Contact>, &TypeInfoOf<Meta>,
      // Business records.
      &TypeInfoOf<Client>, &TypeInfoOf<Partner>, &TypeInfoOf<Creditor>, &TypeInfoOf<Debtor>,
      &TypeInfoOf<Document>, &TypeInfoOf<Region>, &TypeInfoOf<KVStore>,
      // Assignments.
      &TypeInfoOf<Assignment>, &TypeInfoOf<AssignmentType>, &TypeInfoOf<AssignmentPhase>,
      &TypeInfoOf<AssignmentService>, &TypeInfoOf<Service>, &TypeInfoOf<FieldConfig>,
      // States and history.
      &TypeInfoOf<AssignmentState>, &TypeInfoOf<AssignmentStateInfo>, &TypeInfoOf<HistoryEntry>,
  };
  return kTypes;
}

}  // namespace dz::model
