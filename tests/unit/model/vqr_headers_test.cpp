// The column headers and keys of the legacy records and the task record, and their forms in every
// record format.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../recordio/workbook_part.h"
#include "header_lists.h"
#include "model/dto/task.h"
#include "model/vqr/vqr_records.h"
#include "record_fill.h"
#include "round_trip.h"
#include "table_headers.h"

namespace dz::model::vqr {
namespace {

using namespace dz::model::testing;

// Each record type is pinned to its column count and to the shared header lists for CSV, XLSX and
// JSON. JSON leaves absent fields out, so the keys are read from a Filled record.
TEST(VQRHeadersTest, VQR1) {
  EXPECT_EQ(kVQR1Header.size(), 81u);
  EXPECT_EQ(CSVHeader<VQR1>(), kVQR1Header);
  EXPECT_EQ(XLSXHeader<VQR1>(), kVQR1Header);
  EXPECT_EQ(JSONKeys(Filled<VQR1>()), kVQR1Keys);
}

TEST(VQRHeadersTest, VQR2) {
  EXPECT_EQ(kVQR2Header.size(), 155u);
  EXPECT_EQ(CSVHeader<VQR2>(), kVQR2Header);
  // VQR2 is the one legacy record here whose XLSX header is checked against its own list rather
  // than the CSV list.
  EXPECT_EQ(XLSXHeader<VQR2>(), kVQR2Xlsx);
  EXPECT_EQ(JSONKeys(Filled<VQR2>()), kVQR2Keys);
}

TEST(VQRHeadersTest, VQR3) {
  EXPECT_EQ(kVQR3Header.size(), 237u);
  EXPECT_EQ(CSVHeader<VQR3>(), kVQR3Header);
  EXPECT_EQ(XLSXHeader<VQR3>(), kVQR3Header);
  EXPECT_EQ(JSONKeys(Filled<VQR3>()), kVQR3Keys);
}

TEST(VQRHeadersTest, VQRPLZ) {
  EXPECT_EQ(kVQRPLZHeader.size(), 21u);
  EXPECT_EQ(CSVHeader<VQRPLZ>(), kVQRPLZHeader);
  EXPECT_EQ(XLSXHeader<VQRPLZ>(), kVQRPLZHeader);
  EXPECT_EQ(JSONKeys(Filled<VQRPLZ>()), kVQRPLZKeys);
  // Every key is left out when its field is absent.
  VQRPLZ only;
  only.key.ID = "10115";
  // With only the key set, the JSON holds just the id member, so every other member is optional in
  // JSON.
  EXPECT_EQ(recordio::ToJSON(only).value(), R"({"id":"10115"})");
}

TEST(VQRHeadersTest, Task) {
  EXPECT_EQ(kTaskHeader.size(), 78u);
  // The task's XLSX header has two entries more than its CSV header, so each form is compared with
  // its own list.
  EXPECT_EQ(kTaskXlsx.size(), 80u);
  EXPECT_EQ(CSVHeader<dto::Task>(), kTaskHeader);
  EXPECT_EQ(XLSXHeader<dto::Task>(), kTaskXlsx);
  EXPECT_EQ(JSONKeys(Filled<dto::Task>()), kTaskKeys);
}

TEST(VQRHeadersTest, ResultFieldNamesKeepTheirUmlautsWhileKeysAreASCII) {
  // The type description of the result record is searched by described member name. That name
  // keeps the ß, while the C++ member below is spelled RVAR_Strasse.
  const recordio::TypeInfo& t = recordio::TypeInfoOf<VQRErgebnis>();
  ASSERT_EQ(t.members.size(), 151u);
  const auto rvar = std::find_if(t.members.begin(), t.members.end(),
                                 [](const recordio::Member& m) { return m.name == "RVAR_Straße"; });
  ASSERT_NE(rvar, t.members.end());
  // The json tag is plain ASCII, while the csv tag keeps the umlaut spelling.
  EXPECT_EQ(rvar->tag.Get("json"), "rvar_strasse");
  EXPECT_EQ(rvar->tag.Get("csv"), "RVAR_Straße");
  VQRErgebnis e;
  // The dates are set so their members are written to the JSON. The key is then looked up exactly
  // as spelled in the check below.
  e.RZV101_ersteRate = core::DateDE(core::NewTime(0));
  e.RVAR_Strasse = "Hauptstraße 1";
  e.ADP3_Besuchsdatum1 = core::DateDE(core::NewTime(0));
  const std::string json = recordio::ToJSON(e).value();
  EXPECT_NE(json.find("\"rzv101_esterate\":"), std::string::npos) << json;
  EXPECT_NE(json.find("\"rvar_strasse\":\"Hauptstraße 1\""), std::string::npos) << json;
  // ColumnNames with the csv tag gives the columns in member order. The fixed positions show that
  // a column name may start with a digit and may hold a space and an umlaut.
  const std::vector<std::string> csv = ColumnNames<VQRErgebnis>({"csv"});
  EXPECT_EQ(csv[138], "ADP3_Besuchsdatum1");
  EXPECT_EQ(csv[139], "3ADP_angetroffen1_JN");
  EXPECT_EQ(csv[144], "ADP3_Besuchsdatum2");
  EXPECT_EQ(csv[71], "MSA330_sonstiges pfändbare Vermögen");
}

TEST(VQRHeadersTest, NonASCIIHeadersAreUTF8InCSV) {
  // One default row is enough, since only the header line is searched. The expected names are
  // split into adjoining literals so that no hex escape runs into the letters after it.
  const std::string csv = recordio::ToCSV(std::vector<VQR3>(1)).value();
  EXPECT_NE(csv.find("Best\xC3\xA4tigungsdatum"), std::string::npos);
  EXPECT_NE(csv.find("R\xC3\xBC"
                     "ckgabedatum"),
            std::string::npos);
  EXPECT_NE(csv.find("Forderungsbegr\xC3\xBC"
                     "ndung"),
            std::string::npos);
  EXPECT_NE(csv.find("RVAR_Stra\xC3\x9F"
                     "e"),
            std::string::npos);
}

TEST(VQRHeadersTest, NonASCIIHeadersAreUTF8InXLSX) {
  const std::string workbook = recordio::ToXLSX(std::vector<VQR3>(1)).value();
  // Header text can sit in the sheet part or in the shared strings part, so both parts are joined
  // before searching.
  const std::string sheet = recordio::testing::WorkbookPart(workbook, "xl/worksheets/sheet1.xml") +
                            recordio::testing::WorkbookPart(workbook, "xl/sharedStrings.xml");
  // This stops early when neither part was found, rather than reporting each name as missing.
  ASSERT_FALSE(sheet.empty());
  EXPECT_NE(sheet.find("Best\xC3\xA4tigungsdatum"), std::string::npos);
  EXPECT_NE(sheet.find("R\xC3\xBC"
                       "ckgabedatum"),
            std::string::npos);
  EXPECT_NE(sheet.find("RZV101_Ratenh\xC3\xB6he"), std::string::npos);
}

template <class T>
class VQRRoundTripTest : public ::testing::Test {};

using VQRRecordTypes = ::testing::Types<VQR1, VQR2, VQR3, VQRPLZ, VQRInternal, VQRBeauftragung, VQRForderung,
                                        VQRAktendaten, VQRKontoEinspeisender, VQRGlaubigerdaten, VQRSchuldnerdaten,
                                        VQRLeistungen, VQRAuftrag, VQRDaten, VQRErgebnis>;
// Each typed test below runs once for each of the fifteen listed record types.
TYPED_TEST_SUITE(VQRRoundTripTest, VQRRecordTypes);

// Filled records go through every format, XML included.
TYPED_TEST(VQRRoundTripTest, FilledRecordReadsBackTheSame) { ExpectRoundTrips(Filled<TypeParam>()); }

TYPED_TEST(VQRRoundTripTest, EmptyRecordReadsBackTheSame) {
  // XML writes the zero time as an empty element, which reads back as another time; the filled
  // records cover XML.
  ExpectRoundTrips(TypeParam{}, false);
}

TYPED_TEST(VQRRoundTripTest, DescriptionIsSound) {
  // DescriptionProblems lists the faults it finds in a type's description; an empty list means it
  // found none.
  EXPECT_EQ(recordio::DescriptionProblems(recordio::TypeInfoOf<TypeParam>()), std::vector<std::string>{});
}

TEST(VQRHeadersTest, TaskRoundTripsThroughJSONAndYAML) {
  // XML is left out with false, because the task has no XML form, as the next test shows.
  ExpectRoundTrips(Filled<dto::Task>(), false);
  ExpectRoundTrips(dto::Task{}, false);
  EXPECT_EQ(recordio::DescriptionProblems(recordio::TypeInfoOf<dto::Task>()), std::vector<std::string>{});
}

TEST(VQRHeadersTest, TaskHasNoXMLFormBecauseOfItsMaps) {
  // The result maps and the list map carry no xml tag, and XML has no form for a map.
  const auto xml = recordio::ToXML(dto::Task{});
  ASSERT_FALSE(xml.has_value());
  // The error names the Results member, which is the first map the XML writer meets.
  EXPECT_EQ(xml.error().Text(),
            "xml: an object of result sets in member Results of a task where a text, a number, true or false, a "
            "record or a list was expected");
}

TEST(VQRHeadersTest, YAMLFlattensThePartsAndNestsOnlyTheRecordBase) {
  VQR3 record;
  record.aktendaten.Stadium = "Vorgerichtlich";
  const std::string yaml = recordio::ToYAML(record).value();
  // rfind at position 0 is a starts-with check. The YAML opens with the record base nested as an
  // empty dto map, followed by id at the top level.
  EXPECT_EQ(yaml.rfind("dto: {}\nid: ", 0), 0u) << yaml;
  // Stadium belongs to the aktendaten part, yet it appears at the top level and is not nested
  // under that part.
  EXPECT_NE(yaml.find("\nstadium: Vorgerichtlich\n"), std::string::npos) << yaml;
  VQRPLZ plz;
  plz.key.ID = "10115";
  plz.PartnerREF = "P";
  const std::string plzYAML = recordio::ToYAML(plz).value();
  // The key is the member name in lower case, also at the top level.
  EXPECT_NE(plzYAML.find("\npartnerref: P\n"), std::string::npos) << plzYAML;
}

}  // namespace
}  // namespace dz::model::vqr
