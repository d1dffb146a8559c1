#include "recordio/table_owner.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "recordio/xlsx_writer.h"
#include "utf16_text.h"

namespace dz::recordio {
namespace {

using testing_utf16::UTF16;

// A firm with an identifier, a company name, a street and a city.
struct Firm {
  std::string ID;
  std::string CompanyName;
  std::string Street;
  std::string City;
};
void describe(RecordBuilder<Firm>& b) {
  b.field<&Firm::ID>(R"(csv:"id")")
      .field<&Firm::CompanyName>(R"(csv:"companyName")")
      .field<&Firm::Street>(R"(csv:"street")")
      .field<&Firm::City>(R"(xlsx:"Stadt" csv:"city")");
}

// A job with an identifier, a reference and a note.
struct Job {
  std::string ID;
  std::string Reference;
  std::string Note;
};
void describe(RecordBuilder<Job>& b) {
  b.field<&Job::ID>(R"(csv:"id")").field<&Job::Reference>(R"(csv:"ref")").field<&Job::Note>(R"(csv:"jobNote")");
}

TableOwners Owners() {
  TableOwners owners;
  owners.Add("firms", TypeInfoOf<Firm>());
  owners.Add("jobs", TypeInfoOf<Job>());
  return owners;
}

TEST(TableOwnersTest, TellsATableWhoseColumnsAreNotItsResources) {
  const std::string jobBook = ToXLSX(std::vector<Job>{Job{"j1", "R-1", "x"}}).value();
  const std::string firmBook = ToXLSX(std::vector<Firm>{Firm{"f1", "Acme", "Weg 1", "Bonn"}}).value();
  const std::string utf16le = UTF16(u"id;city\nf1;Bonn\n", false);
  const std::string utf16be = UTF16(u"colour\nred\n", true);
  struct Case {
    std::string name;
    std::string resource;
    std::string format;
    std::string bytes;
    // The verdict: none when the table passes.
    std::optional<ForeignColumns> foreign;
  };
  const std::vector<Case> cases = {
      {"own columns", "firms", "csv", "id;companyName\nf1;Acme\n", std::nullopt},
      {"an alternative header", "firms", "csv", "Ort\nBonn\n", std::nullopt},
      {"headers in other cases and blanks", "firms", "csv", "\xEF\xBB\xBF ID ; COMPANYNAME \nf1;Acme\n", std::nullopt},
      {"another resource's columns", "firms", "csv", "id;ref\nj1;R-1\n", ForeignColumns{"jobs", {"ref"}}},
      {"another resource's columns without identifier", "jobs", "csv", "companyName,city\nAcme,Bonn\n",
       ForeignColumns{"firms", {"companyname", "city"}}},
      // "Ort" names the firm's city: one firm column, two job columns.
      {"more columns of another resource", "firms", "csv", "id;ref;Ort;jobNote\nj1;R-1;Bonn;x\n",
       ForeignColumns{"jobs", {"ref", "jobnote"}}},
      {"as many columns of another resource", "firms", "csv", "id;ref;city\nj1;R-1;Bonn\n", std::nullopt},
      {"columns of no resource", "firms", "csv", "colour;size\nred;12\n", ForeignColumns{"", {"colour", "size"}}},
      {"the identifier alone", "jobs", "csv", "id\nj1\n", ForeignColumns{"", {}}},
      {"the identifier and a blank header", "jobs", "csv", "id;\nj1;x\n", ForeignColumns{"", {}}},
      // "Straße + Hausnummer" in Windows-1252, an alternative header of the street.
      {"a Windows-1252 table", "firms", "csv",
       "Stra\xDF"
       "e + Hausnummer;ref\nWeg 1;R-1\n",
       std::nullopt},
      {"a UTF-16 table", "firms", "csv", utf16le, std::nullopt},
      {"a big-endian UTF-16 table of no resource", "firms", "csv", utf16be, ForeignColumns{"", {"colour"}}},
      {"another resource's workbook", "firms", "xlsx", jobBook, ForeignColumns{"jobs", {"ref", "jobnote"}}},
      {"its own workbook", "firms", "xlsx", firmBook, std::nullopt},
      // What does not read as a table is left to the reading, which says why.
      // A blank first line leaves the separator to it and the header to the rows after it.
      {"a blank first line", "firms", "csv", "\nfoo;bar\n1;2\n", ForeignColumns{"", {"foo;bar"}}},
      {"a blank first line before a table", "firms", "csv", "\n\nid;city\n;Bonn\n", ForeignColumns{"", {"id;city"}}},
      {"an empty first line before one column", "firms", "csv", "\ncity\nBonn\n", std::nullopt},
      // A line of blanks is a header cell, and "city" a row under it.
      {"a first line of blanks before one column", "firms", "csv", " \ncity\nBonn\n", ForeignColumns{"", {}}},
      {"a header of blank cells", "firms", "csv", ";\n1;2\n", ForeignColumns{"", {}}},
      {"no header", "firms", "csv", "", std::nullopt},
      {"no workbook", "firms", "xlsx", "not a workbook", std::nullopt},
      {"JSON", "firms", "json", R"([{"id":"j1","ref":"R-1"}])", std::nullopt},
      {"an unknown resource", "clients", "csv", "id;ref\nj1;R-1\n", std::nullopt},
  };
  const TableOwners owners = Owners();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ForeignColumns> foreign = owners.Foreign(c.resource, c.format, c.bytes);
    ASSERT_EQ(foreign.has_value(), c.foreign.has_value());
    if (!foreign) continue;
    EXPECT_EQ(foreign->Owner, c.foreign->Owner);
    EXPECT_EQ(foreign->Unknown, c.foreign->Unknown);
  }
}

}  // namespace
}  // namespace dz::recordio
