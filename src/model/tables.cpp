/*
 * Lists the program's database tables in one fixed array: three are given only by name, the rest
 * by the type info of their record types.
 */
#include "model/tables.h"

#include "model/account.h"
#include "model/assignment.h"
#include "model/business.h"
#include "model/history.h"
#include "model/registration.h"

namespace dz::model {

std::span<const DatabaseTable> AllTables() {
  using recordio::TypeInfoOf;
  // The constexpr static array lives for the whole program, so the returned span stays valid; each
  // entry holds either a name or a type info, never both.
  static constexpr DatabaseTable kTables[] = {
      {"account_roles"},
      {"role_rights"},
      {"audit_log_entries"},
      {{}, &TypeInfoOf<KVStore>},
      {{}, &TypeInfoOf<Session>},
      {{}, &TypeInfoOf<Assignment>},
      {{}, &TypeInfoOf<AssignmentService>},
      {{}, &TypeInfoOf<Account>},
      {{}, &TypeInfoOf<Role>},
      {{}, &TypeInfoOf<Registration>},
      {{}, &TypeInfoOf<RegistrationToken>},
      {{}, &TypeInfoOf<Client>},
      {{}, &TypeInfoOf<Partner>},
      {{}, &TypeInfoOf<Region>},
      {{}, &TypeInfoOf<Creditor>},
      {{}, &TypeInfoOf<Debtor>},
      {{}, &TypeInfoOf<Service>},
      {{}, &TypeInfoOf<HistoryEntry>},
      {{}, &TypeInfoOf<Document>},
      {{}, &TypeInfoOf<AssignmentType>},
      {{}, &TypeInfoOf<AssignmentPhase>},
  };
  return kTables;
}

}  // namespace dz::model
