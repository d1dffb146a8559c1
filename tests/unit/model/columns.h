#pragma once

// The column and key lists of a record type in every record format, for golden tests that catch
// a typo in a tag text.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "recordio/field_paths.h"
#include "recordio/key_plan.h"
#include "recordio/type_info.h"

namespace dz::model::testing {

// The keys and columns of one record type.
struct Columns {
  std::vector<std::string> json{}, yaml{}, xml{}, csv{}, human{}, wide{}, list{}, quiet{};
};

// The keys a keyed format writes at the top level of the record.
inline std::vector<std::string> KeysOf(const recordio::TypeInfo& type, recordio::Format format) {
  std::vector<std::string> keys;
  for (const recordio::KeyedField& f : recordio::KeyedFields(type, format)) {
    std::string key;
    for (const std::string& parent : f.parents) key += parent + ">";
    keys.push_back(key + f.key);
  }
  return keys;
}

// The column names under tag keys, a shortened column marked ",shorten".
inline std::vector<std::string> ColumnsUnder(const recordio::TypeInfo& type, const recordio::TagKeys& keys) {
  std::vector<std::string> names;
  for (const recordio::FieldPath& p : recordio::getTaggedFieldPaths(type, keys)) {
    names.push_back(p.Shorten ? p.Tag + ",shorten" : p.Tag);
  }
  return names;
}

// One record type with its expected lists.
struct ColumnsCase {
  const recordio::TypeInfo& type;
  Columns want;
};

// Every key and column list of a record type.
inline Columns ColumnsOf(const recordio::TypeInfo& type) {
  return Columns{
      .json = KeysOf(type, recordio::Format::JSON),
      .yaml = KeysOf(type, recordio::Format::YAML),
      .xml = KeysOf(type, recordio::Format::XML),
      .csv = ColumnsUnder(type, {"csv"}),
      .human = ColumnsUnder(type, {"human"}),
      .wide = ColumnsUnder(type, {"wide", "human"}),
      .list = ColumnsUnder(type, {"list"}),
      .quiet = ColumnsUnder(type, {"quiet"}),
  };
}

// Compares every list of `type` with `want`, naming the record and the list on a difference.
inline void ExpectColumns(const recordio::TypeInfo& type, const Columns& want) {
  const Columns got = ColumnsOf(type);
  EXPECT_EQ(got.json, want.json) << type.name << " json";
  EXPECT_EQ(got.yaml, want.yaml) << type.name << " yaml";
  EXPECT_EQ(got.xml, want.xml) << type.name << " xml";
  EXPECT_EQ(got.csv, want.csv) << type.name << " csv";
  EXPECT_EQ(got.human, want.human) << type.name << " human";
  EXPECT_EQ(got.wide, want.wide) << type.name << " wide";
  EXPECT_EQ(got.list, want.list) << type.name << " list";
  EXPECT_EQ(got.quiet, want.quiet) << type.name << " quiet";
}

// The key and column lists of the shared parts, as records that flatten them show them.
using List = std::vector<std::string>;

// The lists joined in order.
inline List Cat(std::initializer_list<List> lists) {
  List all;
  for (const List& l : lists) all.insert(all.end(), l.begin(), l.end());
  return all;
}

inline const List kMetaJSON = {"clientId", "partnerId", "assigneeId", "ownerId", "created",     "creatorId", "modified", "modifierId",
                        "archived", "deleted",   "ref",        "hash",    "displayName", "tags",      "client",   "partner",
                               "assignee", "owner", "creator", "modifier"};
inline const List kMetaYAML = {"clientid", "partnerid", "assigneeid", "ownerid", "created",     "creatorid", "modified", "modifierid",
                        "archived", "deleted",   "ref",        "hash",    "displayname", "tags",      "client",   "partner",
                               "assignee", "owner", "creator", "modifier"};
inline const List kMetaXML = {"ClientID", "PartnerID", "AssigneeID", "OwnerID", "Created",     "CreatorID", "Modified", "ModifierID",
                       "Archived", "Deleted",   "REF",        "Hash",    "DisplayName", "Tags",      "Client",   "Partner",
                              "Assignee", "Owner", "Creator", "Modifier"};
inline const List kContactKeys = {"companyName",    "salutation", "firstName", "middleName", "lastName",
                           "additionalName", "maidenName", "email",     "phone",      "mobile",
                           "fax",            "website",    "birthDate"};
inline const List kContactXML = {"CompanyName", "Salutation", "FirstName", "MiddleName", "LastName", "AdditionalName", "MaidenName",
                          "Email",       "Phone",      "Mobile",    "Fax",        "Website",  "BirthDate"};
inline const List kContactHuman = {"Company Name", "First Name", "Last Name", "E-Mail", "Phone", "Mobile"};
inline const List kContactWide = {"Company Name", "First Name", "Middle Name", "Last Name", "E-Mail", "Phone", "Mobile"};
inline const List kAddressKeys = {"street", "city", "zip", "country", "geoPoint"};
inline const List kAddressXML = {"Street", "City", "Zip", "Country", "GeoPoint"};
inline const List kAddressCSV = {"street", "city", "zip", "Country"};
inline const List kBankKeys = {"bankName", "holder", "bic", "iban", "accountNumber", "bankIdentifier"};
inline const List kBankXML = {"BankName", "Holder", "BIC", "IBAN", "AccountNumber", "BankIdentifier"};
inline const List kLegalKeys = {"commercialRegister", "districtCourt", "generalManager"};
inline const List kLegalNames = {"CommercialRegister", "DistrictCourt", "GeneralManager"};

}  // namespace dz::model::testing
