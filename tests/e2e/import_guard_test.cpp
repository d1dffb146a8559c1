#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "signed_in.h"

namespace dz::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAlpha = "a1b20000-0000-4000-8000-000000000001";
constexpr std::string_view kClient = "c1000000-0000-4000-8000-000000000001";

// `text` (ASCII) in UTF-16, little endian, behind its byte-order mark.
std::string UTF16LE(std::string_view text) {
  std::string bytes = "\xFF\xFE";
  for (const char c : text) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Imports of partners, signed in against a platform that holds one partner and one client.
class ImportGuard : public SignedIn {
 protected:
  void SetUp() override {
    SignedIn::SetUp();
    platform.Seed({{"group", "api"},
                   {"resource", "partner"},
                   {"records", {{{"id", kAlpha}, {"companyName", "Alpha GmbH"}, {"city", "Köln"}}}}});
    platform.Seed({{"group", "api"},
                   {"resource", "client"},
                   {"records", {{{"id", kClient}, {"companyName", "Beta AG"}, {"invoiceEmail", "rechnung@beta.de"}}}}});
  }
  // The partners as the platform holds them.
  nlohmann::json Partners() { return nlohmann::json::parse(Ok({"-f", "json", "partner", "export"}).out); }
  // Writes a file into the sandbox's home.
  fs::path WriteFile(const std::string& name, const std::string& bytes) {
    const fs::path path = s.Home() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(ImportGuard, ATableThatIsNotThePartnersChangesNoRecord) {
  const std::string clientColumns =
      "id;invoiceEmail;maidenName\n" + std::string(kAlpha) + ";rechnung@alpha.de;Muster\n";
  const std::string clientsNotPartners =
      "Error reading: the table holds the columns of client, not of partner; unknown columns: ";
  Ok({"client", "export", (s.Home() / "clients.xlsx").string()});
  struct Case {
    std::string name;
    // The command's words after "partner import"'s global options, and its standard input.
    std::vector<std::string> args;
    std::string input;
    // What the failure line says, from its start.
    std::string message;
  };
  const std::vector<Case> cases = {
      {"client columns naming a partner",
       {"partner", "import", WriteFile("clients.csv", clientColumns).string()},
       "",
       clientsNotPartners + "invoiceemail, maidenname\n"},
      {"columns of no resource",
       {"partner", "import", WriteFile("foo.csv", "foo;bar\n1;2\n3;4\n").string()},
       "",
       "Error reading: the table holds no column of partner besides the identifier; unknown columns: foo, bar\n"},
      {"the identifier alone",
       {"partner", "import", WriteFile("ids.csv", "id\n" + std::string(kAlpha) + "\n").string()},
       "",
       "Error reading: the table holds no column of partner besides the identifier\n"},
      // The reader takes the separator from the blank line and the header from the line after it.
      {"a blank first line",
       {"partner", "import", WriteFile("blank.csv", "\nfoo;bar\n1;2\n").string()},
       "",
       "Error reading: the table holds no column of partner besides the identifier; unknown columns: foo;bar\n"},
      {"a header of blank cells",
       {"partner", "import", WriteFile("blanks.csv", ";\n1;2\n").string()},
       "",
       "Error reading: the table holds no column of partner besides the identifier\n"},
      {"a workbook of clients", {"partner", "import", (s.Home() / "clients.xlsx").string()}, "", clientsNotPartners},
      {"client columns on standard input", {"partner", "import"}, clientColumns, clientsNotPartners},
      {"columns of no resource as CSV on standard input",
       {"-f", "csv", "partner", "import"},
       "foo,bar\n1,2\n",
       "Error reading: the table holds no column of partner besides the identifier; unknown columns: foo, bar\n"},
      {"client columns in UTF-16",
       {"partner", "import", WriteFile("clients16.csv", UTF16LE(clientColumns)).string()},
       "",
       clientsNotPartners + "invoiceemail, maidenname\n"},
      {"UTF-16 cut in the middle of a character",
       {"partner", "import", WriteFile("cut16.csv", ReadFile(fs::path(DZ_FIXTURES) / "utf16le.csv") + "x").string()},
       "",
       "Error reading: invalid CSV: input is not valid UTF-16 (line 4)\n"},
  };
  const nlohmann::json before = Partners();
  platform.ClearLog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = s.Run(c.args, c.input);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(r.out.starts_with(c.message)) << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
    EXPECT_TRUE(platform.Requests("/api/partner/import").empty());
  }
  EXPECT_EQ(Partners(), before);
}

TEST_F(ImportGuard, AUTF16TableIsDecoded) {
  // A table a spreadsheet program saved as "Unicode text" (make_utf16_csv.py).
  const RunResult r = Ok({"partner", "import", (fs::path(DZ_FIXTURES) / "utf16le.csv").string()});
  EXPECT_TRUE(r.err.ends_with("\n2 partners imported\n")) << r.err;
  EXPECT_EQ(r.err.find("Windows-1252"), std::string::npos) << r.err;
  std::vector<std::pair<std::string, std::string>> stored;
  for (const auto& partner : Partners()) stored.emplace_back(partner["companyName"], partner["city"]);
  std::ranges::sort(stored);
  EXPECT_EQ(stored, (std::vector<std::pair<std::string, std::string>>{
                        {"Alpha GmbH", "Köln"}, {"Müller & Söhne", "Köln"}, {"Straße GmbH", "Düsseldorf"}}));
}

TEST_F(ImportGuard, CellsThatBeginWithAnApostropheOrEmptyCellsPastTheHeaderKeepTheirRows) {
  // The partners by company name and city.
  const auto stored = [&] {
    std::set<std::pair<std::string, std::string>> out;
    for (const auto& partner : Partners()) out.emplace(partner["companyName"], partner["city"]);
    return out;
  };
  std::set<std::pair<std::string, std::string>> want = stored();
  struct Case {
    std::string name;
    std::string csv;
    // The partners the file adds.
    std::set<std::pair<std::string, std::string>> added;
  };
  const std::vector<Case> cases = {
      {"a city that begins with an apostrophe",
       "id;companyName;city\n;Noord BV;'s-Hertogenbosch\n;Zuid BV;Breda\n;Oost BV;Venlo\n",
       {{"Noord BV", "'s-Hertogenbosch"}, {"Zuid BV", "Breda"}, {"Oost BV", "Venlo"}}},
      // Surplus cells with text still join the last column.
      {"empty cells past the header",
       "id;companyName;city\n;Gotha AG;Gotha;\n;Jena AG;Jena; ;;\n;Erfurt AG;Erfurt;Mitte\n",
       {{"Gotha AG", "Gotha"}, {"Jena AG", "Jena"}, {"Erfurt AG", "Erfurt;Mitte"}}},
      // Read as apostrophe quotes, the first row would be one cell short and take in the next.
      {"a name that begins with an apostrophe and a street that ends in one",
       "companyName;street;city;zip\n't Hooft;Jens';Utrecht;3511\nNext BV;Weg 1;Gouda;2801\n",
       {{"'t Hooft", "Utrecht"}, {"Next BV", "Gouda"}}},
      // Apostrophes quote wherever the row keeps the header's width so.
      {"every cell in apostrophes",
       "companyName;city;zip\n'Apo Eins GmbH';'Leipzig';'04109'\n",
       {{"Apo Eins GmbH", "Leipzig"}}},
      {"a separator in apostrophes and an empty cell past the header",
       "companyName;city\n'Apo Vier; Sohn';Kassel;\n",
       {{"Apo Vier; Sohn", "Kassel"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = Ok({"partner", "import", WriteFile("partners.csv", c.csv).string()});
    EXPECT_TRUE(r.err.ends_with("\n" + std::to_string(c.added.size()) + " partners imported\n")) << r.err;
    want.insert(c.added.begin(), c.added.end());
    EXPECT_EQ(stored(), want);
  }
  // What the program writes quotes such a cell, and reads back the same.
  EXPECT_NE(Ok({"-f", "csv", "partner", "list"}).out.find(";\"'s-Hertogenbosch\";"), std::string::npos);
  const fs::path exported = s.Home() / "exported.csv";
  Ok({"partner", "export", exported.string()});
  EXPECT_NE(ReadFile(exported).find(";\"'s-Hertogenbosch\";"), std::string::npos) << ReadFile(exported);
  Ok({"partner", "import", exported.string()});
  EXPECT_EQ(stored(), want);
}

}  // namespace
}  // namespace dz::e2e
