/*
 * Golden test of the key and column lists that each business record type yields in every output
 * format, through ColumnsCase and ExpectColumns from columns.h. Each row pairs a record's TypeInfo
 * with its expected JSON, YAML and XML keys and its csv, human, wide, list and quiet tag columns;
 * a list left out of a row is expected to be empty. Composite rows are built with Cat from the
 * shared part lists, so the order of the parts inside Cat is the field order the record must
 * produce.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "columns.h"
#include "model/business.h"
#include "model/meta.h"
#include "model/parts.h"

namespace dz::model {
namespace {

using namespace testing;

// Client nests its parts in YAML, one key each after a basemodeluuid key, but flattens them in
// JSON and XML, while Partner flattens in every format and puts Legal after Bank. CSV leaves out
// the Meta keys, and addresses use kAddressCSV there, which differs from the JSON keys. Meta
// itself has no csv, list or quiet columns, and its human list carries only the client and partner
// IDs.
TEST(BusinessColumnsTest, EveryRecordHasItsKeysAndColumns) {
  using recordio::TypeInfoOf;
  // A ',shorten' suffix marks a column ColumnsUnder reports as shortened; only BaseModelUUID and
  // the Client, Partner and Document human lists have it, and their wide lists show the same key
  // as plain ID.
  const ColumnsCase cases[] = {
      {TypeInfoOf<BaseModelID>(),
       {.json = {"id"}, .yaml = {"id"}, .xml = {"ID"}, .csv = {"id"}, .human = {"ID"}, .wide = {"ID"}, .list = {"id"},
        .quiet = {"true"}}},
      {TypeInfoOf<BaseModelUUID>(),
       {.json = {"id"}, .yaml = {"id"}, .xml = {"ID"}, .csv = {"id"}, .human = {"ID,shorten"}, .wide = {"ID"},
        .list = {"id"}, .quiet = {"true"}}},
      {TypeInfoOf<Notes>(), {.json = {"notes"}, .yaml = {"notes"}, .xml = {"Notes"}, .csv = {"notes"}}},
      {TypeInfoOf<Tax>(),
       {.json = {"taxId"}, .yaml = {"taxId"}, .xml = {"TaxID"}, .csv = {"taxId"}, .human = {"Tax ID"},
        .wide = {"Tax ID"}}},
      {TypeInfoOf<Legal>(),
       {.json = kLegalKeys, .yaml = kLegalKeys, .xml = kLegalNames, .csv = kLegalNames, .human = kLegalNames,
        .wide = kLegalNames}},
      {TypeInfoOf<Address>(),
       {.json = kAddressKeys, .yaml = kAddressKeys, .xml = kAddressXML, .csv = kAddressCSV, .human = {"City"},
        .wide = {"Street", "City", "Zip"}}},
      {TypeInfoOf<Bank>(), {.json = kBankKeys, .yaml = kBankKeys, .xml = kBankXML, .csv = kBankKeys}},
      {TypeInfoOf<Contact>(),
       {.json = kContactKeys, .yaml = kContactKeys, .xml = kContactXML, .csv = kContactKeys, .human = kContactHuman,
        .wide = kContactWide, .list = {"companyName"}}},
      {TypeInfoOf<Meta>(),
       {.json = kMetaJSON, .yaml = kMetaYAML, .xml = kMetaXML, .human = {"clientId", "partnerId"},
        .wide = {"clientId", "partnerId", "assigneeId"}}},
      {TypeInfoOf<Client>(),
       {.json = Cat({{"id"}, kMetaJSON, {"notes"}, kLegalKeys, kContactKeys, kAddressKeys, kBankKeys, {"taxId"},
                     {"ContactInvoice", "ContactStatement", "ContactStatus", "ContactDelivery"}}),
        .yaml = Cat({{"basemodeluuid"}, kMetaYAML, {"notes", "legal", "contact", "address", "bank", "tax"},
                     {"contactinvoice", "contactstatement", "contactstatus", "contactdelivery"}}),
        .xml = Cat({{"ID"}, kMetaXML, {"Notes"}, kLegalNames, kContactXML, kAddressXML, kBankXML, {"TaxID"},
                    {"ContactInvoice", "ContactStatement", "ContactStatus", "ContactDelivery"}}),
        .csv = Cat({{"id", "notes"}, kLegalNames, kContactKeys, kAddressCSV, kBankKeys, {"taxId"}}),
        .human = Cat({{"ID,shorten", "clientId", "partnerId"}, kLegalNames, kContactHuman, {"City", "Tax ID"}}),
        .wide = Cat({{"ID", "clientId", "partnerId", "assigneeId"}, kLegalNames, kContactWide,
                     {"Street", "City", "Zip", "Tax ID"}}),
        .list = {"id", "companyName"},
        .quiet = {"true"}}},
      {TypeInfoOf<Partner>(),
       {.json = Cat({{"id"}, kMetaJSON, {"notes", "Color", "AcceptMinors"}, kContactKeys, kAddressKeys, kBankKeys,
                     {"taxId"}, kLegalKeys, {"Capacity"}}),
        .yaml = Cat({{"id"}, kMetaYAML, {"notes", "color", "acceptminors"}, kContactKeys, kAddressKeys, kBankKeys,
                     {"taxId"}, kLegalKeys, {"capacity"}}),
        .xml = Cat({{"ID"}, kMetaXML, {"Notes", "Color", "AcceptMinors"}, kContactXML, kAddressXML, kBankXML,
                    {"TaxID"}, kLegalNames, {"Capacity"}}),
        .csv = Cat({{"id", "notes"}, kContactKeys, kAddressCSV, kBankKeys, {"taxId"}, kLegalNames, {"Capacity"}}),
        .human = Cat({{"ID,shorten", "clientId", "partnerId"}, kContactHuman, {"City", "Tax ID"}, kLegalNames}),
        .wide = Cat({{"ID", "clientId", "partnerId", "assigneeId"}, kContactWide, {"Street", "City", "Zip", "Tax ID"},
                     kLegalNames, {"Capacity"}}),
        .list = {"id", "color", "companyName"},
        .quiet = {"true"}}},
      {TypeInfoOf<Document>(),
       {.json = Cat({{"id"}, kMetaJSON, {"notes", "ReferenceID", "ReferenceType", "Name"}}),
        .yaml = Cat({{"id"}, kMetaYAML, {"notes", "referenceid", "referencetype", "name"}}),
        .xml = Cat({{"ID"}, kMetaXML, {"Notes", "ReferenceID", "ReferenceType", "Name"}}),
        .csv = {"id", "notes"},
        .human = {"ID,shorten", "clientId", "partnerId"},
        .wide = {"ID", "clientId", "partnerId", "assigneeId"},
        .list = {"id"},
        .quiet = {"true"}}},
      {TypeInfoOf<Region>(),
       {.json = {"id", "PID", "Partner"}, .yaml = {"id", "pid", "partner"}, .xml = {"ID", "PID", "Partner"},
        .csv = {"id"}, .human = {"ID", "partner_id"}, .wide = {"ID", "partner_id"}, .list = {"id", "PID"},
        .quiet = {"true"}}},
      {TypeInfoOf<KVStore>(),
       {.json = {"id", "Value"}, .yaml = {"id", "value"}, .xml = {"ID", "Value"}, .csv = {"id"}, .human = {"ID"},
        .wide = {"ID"}, .list = {"id"}, .quiet = {"true"}}},
  };
  // ExpectColumns labels each mismatch with the type and list name, so one loop checks all rows
  // and still shows which failed.
  for (const ColumnsCase& c : cases) testing::ExpectColumns(c.type, c.want);
}

}  // namespace
}  // namespace dz::model
