// Sweeps every described record type of the three record libraries (model, transfer, legacy); the
// list lives with the test, so that no library has to know the ones above it.

#include <gtest/gtest.h>

#include <set>
#include <span>

#include "model/account.h"
#include "model/assignment.h"
#include "model/business.h"
#include "model/dto/account.h"
#include "model/dto/base_model_ref.h"
#include "model/dto/client.h"
#include "model/dto/dto.h"
#include "model/dto/history_entry.h"
#include "model/dto/meta.h"
#include "model/dto/partner.h"
#include "model/dto/registration.h"
#include "model/dto/registration_token.h"
#include "model/dto/service.h"
#include "model/dto/session.h"
#include "model/dto/task.h"
#include "model/history.h"
#include "model/meta.h"
#include "model/parts.h"
#include "model/registration.h"
#include "model/rights.h"
#include "model/state.h"
#include "model/vqr/vqr_ergebnis.h"
#include "model/vqr/vqr_parts.h"
#include "model/vqr/vqr_records.h"
#include "recordio/type_info.h"

namespace dz::model {
namespace {

// Every described record type of the model, the transfer records and the legacy records.
std::span<const recordio::TypeInfoFn> AllRecordTypes() {
  using recordio::TypeInfoOf;
  // Getters for the descriptions of every record type. Each type must appear exactly once, which
  // EveryTypeIsListedOnce checks.
  static constexpr recordio::TypeInfoFn kTypes[] = {
      // Shared parts.
      &TypeInfoOf<BaseModelID>,
      &TypeInfoOf<BaseModelUUID>,
      &TypeInfoOf<Notes>,
      &TypeInfoOf<Tax>,
      &TypeInfoOf<Legal>,
      &TypeInfoOf<Address>,
      &TypeInfoOf<Bank>,
      &TypeInfoOf<Contact>,
      &TypeInfoOf<Meta>,
      // Business records.
      &TypeInfoOf<Client>,
      &TypeInfoOf<Partner>,
      &TypeInfoOf<Creditor>,
      &TypeInfoOf<Debtor>,
      &TypeInfoOf<Document>,
      &TypeInfoOf<Region>,
      &TypeInfoOf<KVStore>,
      // Assignments.
      &TypeInfoOf<Assignment>,
      &TypeInfoOf<AssignmentType>,
      &TypeInfoOf<AssignmentPhase>,
      &TypeInfoOf<AssignmentService>,
      &TypeInfoOf<Service>,
      &TypeInfoOf<FieldConfig>,
      // States and history.
      &TypeInfoOf<AssignmentState>,
      &TypeInfoOf<AssignmentStateInfo>,
      &TypeInfoOf<HistoryEntry>,
      // Accounts, roles and rights; device sign-in.
      &TypeInfoOf<Account>,
      &TypeInfoOf<Role>,
      &TypeInfoOf<Right>,
      &TypeInfoOf<Registration>,
      &TypeInfoOf<Session>,
      &TypeInfoOf<RegistrationToken>,
      // Transfer records.
      &TypeInfoOf<dto::Account>,
      &TypeInfoOf<dto::BaseModelRef>,
      &TypeInfoOf<dto::Client>,
      &TypeInfoOf<dto::Dto<Meta>>,
      &TypeInfoOf<dto::Dto<Assignment>>,
      &TypeInfoOf<dto::HistoryEntry>,
      &TypeInfoOf<dto::Meta>,
      &TypeInfoOf<dto::Partner>,
      &TypeInfoOf<dto::Registration>,
      &TypeInfoOf<dto::RegistrationToken>,
      &TypeInfoOf<dto::Service>,
      &TypeInfoOf<dto::Session>,
      &TypeInfoOf<dto::Task>,
      // Legacy interchange records and their parts.
      &TypeInfoOf<vqr::VQR1>,
      &TypeInfoOf<vqr::VQR2>,
      &TypeInfoOf<vqr::VQR3>,
      &TypeInfoOf<vqr::VQRPLZ>,
      &TypeInfoOf<vqr::VQRInternal>,
      &TypeInfoOf<vqr::VQRBeauftragung>,
      &TypeInfoOf<vqr::VQRForderung>,
      &TypeInfoOf<vqr::VQRAktendaten>,
      &TypeInfoOf<vqr::VQRKontoEinspeisender>,
      &TypeInfoOf<vqr::VQRGlaubigerdaten>,
      &TypeInfoOf<vqr::VQRSchuldnerdaten>,
      &TypeInfoOf<vqr::VQRLeistungen>,
      &TypeInfoOf<vqr::VQRAuftrag>,
      &TypeInfoOf<vqr::VQRDaten>,
      &TypeInfoOf<vqr::VQRErgebnis>,
  };
  // The static array converts to a span over storage that lasts for the whole program, so callers
  // may keep the span.
  return kTypes;
}

// Each listed type must describe a record and report no description problems. On failure the
// problems are printed next to the type name.
TEST(RecordTypesTest, EveryDescriptionIsSound) {
  for (const recordio::TypeInfoFn type : AllRecordTypes()) {
    const recordio::TypeInfo& info = type();
    EXPECT_EQ(info.kind, recordio::Kind::Record) << info.name;
    EXPECT_TRUE(recordio::DescriptionProblems(info).empty())
        << info.name << ": " << testing::PrintToString(recordio::DescriptionProblems(info));
  }
}

// Compares the addresses of the returned descriptions, so a type listed twice fails, and so do two
// entries that return the same description.
TEST(RecordTypesTest, EveryTypeIsListedOnce) {
  std::set<const recordio::TypeInfo*> seen;
  for (const recordio::TypeInfoFn type : AllRecordTypes()) {
    EXPECT_TRUE(seen.insert(&type()).second) << type().name;
  }
}

}  // namespace
}  // namespace dz::model
