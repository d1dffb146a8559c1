// The bank, creditor and debtor members of the task record and of the legacy parts: both are
// filled from the same model records, member by member.

#include <gtest/gtest.h>

#include <string>

#include "core/types/date_de.h"
#include "model/assignment.h"
#include "model/business.h"
#include "model/dto/task.h"
#include "model/vqr/vqr_parts.h"
#include "record_fill.h"
#include "recordio/emptiness.h"
#include "recordio/field_paths.h"

namespace dz::model {
namespace {

using testing::Filled;

// The member of `record` named `name`, or an empty view.
recordio::ConstView MemberNamed(recordio::ConstView record, const std::string& name) {
  for (const recordio::Member& m : record.type->members) {
    if (m.name == name) return {&m.type(), m.Of(record.data)};
  }
  return {};
}

// Every member of `part` is filled, and the task's member of the same name holds the same value:
// the same text, or for a German date the day of the task's point in time.
void ExpectSameMembers(recordio::ConstView part, recordio::ConstView task) {
  for (const recordio::Member& m : part.type->members) {
    const recordio::ConstView ours{&m.type(), m.Of(part.data)};
    const recordio::ConstView theirs = MemberNamed(task, m.name);
    ASSERT_TRUE(theirs) << m.name;
    EXPECT_FALSE(recordio::IsEmpty(ours)) << part.type->name << "." << m.name;
    EXPECT_FALSE(recordio::IsEmpty(theirs)) << "Task." << m.name;
    std::string expected = recordio::printableValue(theirs);
    if (m.type().kind == recordio::Kind::Optional && m.type().element().name == "types.DateDE") {
      const auto* time = static_cast<const std::optional<core::Time>*>(theirs.data);
      expected = core::ToDateDEPtr(*time)->String();
    }
    EXPECT_EQ(recordio::printableValue(ours), expected) << m.name;
  }
}

TEST(PartyFieldsTest, TheTaskAndTheLegacyPartsFillTheSameMembers) {
  Assignment a = Filled<Assignment>();
  a.Meta.Client = recordio::Ref<Client>(Filled<Client>());
  a.Creditor = recordio::Ref<Creditor>(Filled<Creditor>());
  a.Debtor = recordio::Ref<Debtor>(Filled<Debtor>());
  dto::Task task;
  ASSERT_TRUE(task.FromModel(a));
  const recordio::ConstView taskView = recordio::View(task);

  vqr::VQRKontoEinspeisender bank;
  bank.FromModel(a.Bank);
  ExpectSameMembers(recordio::View(bank), taskView);
  vqr::VQRGlaubigerdaten creditor;
  creditor.FromModel(a);
  ExpectSameMembers(recordio::View(creditor), taskView);
  vqr::VQRSchuldnerdaten debtor;
  debtor.FromModel(a);
  ExpectSameMembers(recordio::View(debtor), taskView);
  // The street of the creditor is the task's alone.
  EXPECT_EQ(task.GStrasse, a.Creditor->Address.Street);
}

}  // namespace
}  // namespace dz::model
