/*
 * Checks the business record types: the display-name fallbacks of Client and Partner and the fixed
 * names of the others, how Client and Partner differ in YAML layout, that validation finds nothing
 * on default and sample records, and their table, association and omit names and IMeta membership.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/business.h"
#include "recordio/validation.h"
#include "recordio/yaml_writer.h"
#include "samples.h"

namespace dz::model {
namespace {

using testing::Key;

// Client rises from the full key text through REF, the full name, CompanyName and
// Meta.DisplayName, each taking over only when non-empty.
TEST(BusinessTest, ClientAndPartnerDisplayNames) {
  Client c;
  EXPECT_EQ(c.GetDisplayName(), "00000000-0000-0000-0000-000000000000");
  c.BaseModelUUID.ID = Key(1);
  EXPECT_EQ(c.GetDisplayName(), Key(1).String());
  c.Meta.REF = "";
  EXPECT_EQ(c.GetDisplayName(), Key(1).String());
  c.Meta.REF = "R-1";
  EXPECT_EQ(c.GetDisplayName(), "R-1");
  c.Contact.FirstName = "";
  EXPECT_EQ(c.GetDisplayName(), "R-1") << "a full name of one empty part is empty";
  c.Contact.LastName = "Muster";
  // The full name is first name, a space and last name, so an empty first name gives a space
  // followed by the last name; with both parts empty the name is empty and REF stays.
  EXPECT_EQ(c.GetDisplayName(), " Muster");
  c.Contact.CompanyName = "Firm";
  EXPECT_EQ(c.GetDisplayName(), "Firm");
  c.Meta.DisplayName = "Shown";
  EXPECT_EQ(c.GetDisplayName(), "Shown");

  // Partner uses the same chain, so an empty CompanyName or DisplayName falls through to the full
  // name.
  Partner p;
  p.Contact.CompanyName = "";
  p.Contact.FirstName = "Erika";
  p.Contact.LastName = "Muster";
  EXPECT_EQ(p.GetDisplayName(), "Erika Muster") << "an empty company name falls through";
  p.Meta.DisplayName = "";
  EXPECT_EQ(p.GetDisplayName(), "Erika Muster");
}

// Creditor and Debtor show a fixed name, while Document takes its REF.
TEST(BusinessTest, OtherRecordsShowTheBookkeepingName) {
  EXPECT_EQ(Creditor().GetDisplayName(), "Entity");
  EXPECT_EQ(Debtor().GetDisplayName(), "Entity");
  Document d;
  d.Meta.REF = "doc";
  EXPECT_EQ(d.GetDisplayName(), "doc");
}

// Client's YAML starts with basemodeluuid, nests each part as a mapping with four-space indent and
// writes unset contact variants with null fields; Partner writes the same address fields at the
// top level.
TEST(BusinessTest, ClientNestsItsPartsInYAMLPartnerDoesNot) {
  Client c;
  c.Address.Street = "Hauptstr. 1";
  const std::string client = recordio::ToYAML(c).value();
  EXPECT_NE(client.find("\naddress:\n    street: Hauptstr. 1\n"), std::string::npos) << client;
  EXPECT_EQ(client.find("\nstreet:"), std::string::npos) << client;
  EXPECT_TRUE(client.starts_with("basemodeluuid:\n    id: 00000000-0000-0000-0000-000000000000\n")) << client;
  EXPECT_NE(client.find("\ncontactinvoice:\n    companyName: null\n"), std::string::npos) << client;

  Partner p;
  p.Address.Street = "Hauptstr. 1";
  const std::string partner = recordio::ToYAML(p).value();
  EXPECT_NE(partner.find("\nstreet: Hauptstr. 1\n"), std::string::npos) << partner;
  EXPECT_EQ(partner.find("address:"), std::string::npos) << partner;
}

// ValidateAllIfPossible with "de" succeeds for default and sample instances of all four types.
TEST(BusinessTest, ValidationFindsNothing) {
  const std::vector<Creditor> creditors = {Creditor(), testing::SampleCreditor()};
  const std::vector<Debtor> debtors = {Debtor(), testing::SampleDebtor()};
  const std::vector<Document> documents = {Document(), testing::SampleDocument()};
  const std::vector<Region> regions = {Region(), testing::SampleRegion()};
  EXPECT_TRUE(recordio::ValidateAllIfPossible("de", creditors));
  EXPECT_TRUE(recordio::ValidateAllIfPossible("de", debtors));
  EXPECT_TRUE(recordio::ValidateAllIfPossible("de", documents));
  EXPECT_TRUE(recordio::ValidateAllIfPossible("de", regions));
}

// Creditor and Debtor associate Assignments, Region both loads and omits Partner, and the rest
// report empty lists.
TEST(BusinessTest, TablesAndAssociations) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(Client::TableName(), "clients");
  EXPECT_EQ(Partner::TableName(), "partners");
  EXPECT_EQ(Creditor::TableName(), "creditors");
  EXPECT_EQ(Debtor::TableName(), "debtors");
  EXPECT_EQ(Document::TableName(), "documents");
  EXPECT_EQ(Region::TableName(), "regions");
  EXPECT_EQ(Creditor::GetAssociations(), Names{"Assignments"});
  EXPECT_EQ(Debtor::GetAssociations(), Names{"Assignments"});
  EXPECT_EQ(Region::GetAssociations(), Names{"Partner"});
  EXPECT_EQ(Region::GetOmits(), Names{"Partner"});
  for (const Names& none : {Client::GetAssociations(), Partner::GetAssociations(), Document::GetAssociations(),
                            KVStore::GetAssociations(), Client::GetOmits(), Partner::GetOmits(), Creditor::GetOmits(),
                            Debtor::GetOmits(), Document::GetOmits(), KVStore::GetOmits()}) {
    EXPECT_TRUE(none.empty());
  }
}

// IMeta holds for records with bookkeeping data and for Meta itself; GetMeta reaches the record's
// own Meta, so archiving through it shows on d.Meta, and GetID gives the UUID text or the string
// ID.
TEST(BusinessTest, EveryRecordWithBookkeepingGivesItsOwn) {
  static_assert(IMeta<Client> && IMeta<Partner> && IMeta<Creditor> && IMeta<Debtor> && IMeta<Document> &&
                IMeta<Assignment> && IMeta<Meta>);
  static_assert(!IMeta<Region> && !IMeta<KVStore>);
  Debtor d;
  d.GetMeta().Archive();
  EXPECT_TRUE(d.Meta.IsArchived());
  EXPECT_EQ(d.GetID(), "00000000-0000-0000-0000-000000000000");
  Region r;
  r.BaseModelID.ID = "10";
  EXPECT_EQ(r.GetID(), "10");
}

}  // namespace
}  // namespace dz::model
