#include "webdav/table_owner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recordio/xlsx_writer.h"
#include "webdav/file_system.h"

namespace dz::webdav {
namespace {

// A firm with an identifier, a company name, a street and a city.
struct Firm {
  std::string ID;
  std::string CompanyName;
  std::string Street;
  std::string City;
};
void describe(recordio::RecordBuilder<Firm>& b) {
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
void describe(recordio::RecordBuilder<Job>& b) {
  b.field<&Job::ID>(R"(csv:"id")").field<&Job::Reference>(R"(csv:"ref")").field<&Job::Note>(R"(csv:"jobNote")");
}

TableOwners Owners() {
  TableOwners owners;
  owners.Add("firms", recordio::TypeInfoOf<Firm>());
  owners.Add("jobs", recordio::TypeInfoOf<Job>());
  return owners;
}

TEST(TableOwnersTest, RefusesATableWhoseColumnsAreNotItsResources) {
  const std::string jobBook = recordio::ToXLSX(std::vector<Job>{Job{"j1", "R-1", "x"}}).value();
  const std::string firmBook = recordio::ToXLSX(std::vector<Firm>{Firm{"f1", "Acme", "Weg 1", "Bonn"}}).value();
  struct Case {
    std::string name;
    std::string plural;
    std::string format;
    std::string bytes;
    // The refusal; empty when the table passes.
    std::string error;
  };
  const std::vector<Case> cases = {
      {"own columns", "firms", "csv", "id;companyName\nf1;Acme\n", ""},
      {"an alternative header", "firms", "csv", "Ort\nBonn\n", ""},
      {"headers in other cases and blanks", "firms", "csv", "\xEF\xBB\xBF ID ; COMPANYNAME \nf1;Acme\n", ""},
      {"another resource's columns", "firms", "csv", "id;ref\nj1;R-1\n",
       "the saved table holds the columns of jobs, not of firms"},
      {"another resource's columns without identifier", "jobs", "csv", "companyName,city\nAcme,Bonn\n",
       "the saved table holds the columns of firms, not of jobs"},
      // "Ort" names the firm's city: one firm column, two job columns.
      {"more columns of another resource", "firms", "csv", "id;ref;Ort;jobNote\nj1;R-1;Bonn;x\n",
       "the saved table holds the columns of jobs, not of firms"},
      {"as many columns of another resource", "firms", "csv", "id;ref;city\nj1;R-1;Bonn\n", ""},
      {"columns of no resource", "firms", "csv", "colour;size\nred;12\n",
       "the saved table holds no column of firms besides the identifier"},
      {"the identifier alone", "jobs", "csv", "id\nj1\n",
       "the saved table holds no column of jobs besides the identifier"},
      // "Straße + Hausnummer" in Windows-1252, an alternative header of the street.
      {"a Windows-1252 table", "firms", "csv",
       "Stra\xDF"
       "e + Hausnummer;ref\nWeg 1;R-1\n",
       ""},
      {"another resource's workbook", "firms", "xlsx", jobBook,
       "the saved table holds the columns of jobs, not of firms"},
      {"its own workbook", "firms", "xlsx", firmBook, ""},
      // What does not read as a table is left to the decoding, which says why.
      {"a blank header", "firms", "csv", "\n\nf1;Acme\n", ""},
      {"no workbook", "firms", "xlsx", "not a workbook", ""},
      {"JSON", "firms", "json", R"([{"id":"j1","ref":"R-1"}])", ""},
      {"an unknown resource", "clients", "csv", "id;ref\nj1;R-1\n", ""},
  };
  const TableOwners owners = Owners();
  for (const Case& c : cases) {
    const core::Status checked = owners.Check(c.plural, c.format, c.bytes);
    if (c.error.empty()) {
      EXPECT_TRUE(checked) << c.name << ": " << checked.error().Text();
      continue;
    }
    ASSERT_FALSE(checked) << c.name;
    EXPECT_EQ(checked.error().Text(), c.error) << c.name;
    EXPECT_TRUE(checked.error().Is(ErrConflict())) << c.name;
  }
}

}  // namespace
}  // namespace dz::webdav
