/*
 * Tests ReadTableInto, which fills a list of records from rows of cell texts whose first row is
 * the header. Alternative headers map to members, and unknown headers are warned about on stderr
 * in wording that depends on the source (CSV or workbook) and the language. Failures name the row
 * and column of a bad cell or reject a wrong target type. A BuildLimit caps how many bytes of
 * records an input of a given size may build, checked before any cell is set. The fixture loads
 * translations once per suite and resets the language to English before each test.
 */
#include "recordio/table_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture_stdout.h"
#include "core/i18n.h"
#include "reader_records.h"
#include "recordio/cell.h"

namespace dz::recordio {
namespace {

using readertest::Customer;

// A record with a column that is itself named like an alternative header.
struct Place {
  std::string Ort;
  std::string City;
};
// The first test shows "Ort" is an alternative header for Customer's city; here a real column
// named "Ort" must win over that alias.
void describe(RecordBuilder<Place>& b) { b.field<&Place::Ort>(R"(csv:"Ort")").field<&Place::City>(R"(csv:"city")"); }

class TableReaderTest : public ::testing::Test {
 protected:
  // Translations load once for the whole suite; SetUp resets the language because some tests
  // switch to German.
  static void SetUpTestSuite() { core::i18n::AddTranslationFiles(core::i18n::CommonTranslationFiles()); }
  void SetUp() override { core::i18n::SetDefaultLanguage("en"); }

  // Reads `rows` into a list of T, recording the warnings written to standard error.
  template <class T>
  core::Status Read(T& target, const std::vector<CSVRow>& rows, TableSource source = TableSource::CSV) {
    core::Status status;
    // Keeps only the most recent read's stderr, so each assertion sees one read's warnings.
    warnings_ = testing::CaptureStderr(
        [&] { status = ReadTableInto(MutableView(target), rows, {"csv"}, TableOptions{source}); });
    return status;
  }

  std::string warnings_;
};

TEST_F(TableReaderTest, AlternativeHeadersFillTheirColumnsAndUnknownOnesAreReported) {
  std::vector<Customer> list;
  // "Kundennummer" fills REF and "Ort" fills City; the unknown "Foo" is reported lower-cased.
  ASSERT_TRUE(Read(list, {{"Kundennummer", "Ort", "Foo"}, {"K-1", "Köln", "x"}}));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].REF, "K-1");
  EXPECT_EQ(list[0].City, "Köln");
  EXPECT_EQ(warnings_, "Unknown Header: foo\n");
}

TEST_F(TableReaderTest, UnknownHeadersAreJoinedTranslatedAndWrittenVerbatim) {
  core::i18n::SetDefaultLanguage("de");
  std::vector<Customer> list;
  // The '%' headers appear unchanged in the German warning, so they are never used as format text;
  // unknown names are lower-cased and joined with ", ".
  ASSERT_TRUE(Read(list, {{"name", "100%s", "Rabatt %d", ""}, {"a", "b", "c", "d"}}));
  // The empty header is not reported by the CSV reader.
  EXPECT_EQ(warnings_, "Unbekannte Spalte: 100%s, rabatt %d\n");
}

TEST_F(TableReaderTest, ColumnNamedLikeAnAliasIsReadDirectly) {
  std::vector<Place> list;
  ASSERT_TRUE(Read(list, {{"Ort"}, {"Bonn"}}));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Ort, "Bonn");
  EXPECT_EQ(list[0].City, "");
}

TEST_F(TableReaderTest, TwoColumnsOfOneMemberApplyLeftToRight) {
  std::vector<Customer> list;
  // Both headers fill Zip, and the later column overwrites, even when empty: the second record has
  // "" although its PLZ cell is 50667.
  ASSERT_TRUE(Read(list, {{"PLZ", "Postleitzahl"}, {"50667", "53111"}, {"50667", ""}}));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Zip, "53111");
  EXPECT_EQ(list[1].Zip, "");
}

TEST_F(TableReaderTest, HeaderWithoutRowsGivesAnEmptyList) {
  // The list starts with one record, so an empty result shows a header alone replaces the list's
  // old contents.
  std::vector<Customer> list{Customer{}};
  ASSERT_TRUE(Read(list, {{"name", "city"}}));
  EXPECT_TRUE(list.empty());
}

TEST_F(TableReaderTest, HeadersAreTrimmedAndTheFirstLosesItsByteOrderMarks) {
  std::vector<Customer> list;
  // Both byte order marks are stripped from the first header before trimming, and "CITY" matches
  // regardless of case.
  ASSERT_TRUE(Read(list, {{"\xEF\xBB\xBF\xEF\xBB\xBF Name ", " CITY"}, {"Ada", "Bonn"}}));
  EXPECT_EQ(list[0].Name, "Ada");
  EXPECT_EQ(list[0].City, "Bonn");
  EXPECT_EQ(warnings_, "");
}

TEST_F(TableReaderTest, ListsOfReferencesGetPresentRecords) {
  List<Ref<Customer>> list;
  // Each row gives a Ref that holds a record, never an absent one.
  ASSERT_TRUE(Read(list, {{"name"}, {"Ada"}, {"Grace"}}));
  ASSERT_EQ(list.size(), 2u);
  ASSERT_TRUE(list[1].has_value());
  EXPECT_EQ(list[1]->Name, "Grace");
}

TEST_F(TableReaderTest, ShortRowsOfAWorkbookLeaveZeroValuesAndLongOnesAreCut) {
  std::vector<Customer> list;
  // With a workbook source, a short row leaves Count at 0 and the cell past the header ("extra")
  // is ignored.
  ASSERT_TRUE(Read(list, {{"name", "count"}, {"Ada"}, {"Bob", "3", "extra"}}, TableSource::XLSX));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Count, 0);
  EXPECT_EQ(list[1].Count, 3);
}

TEST_F(TableReaderTest, WorkbooksReportEmptyAndUnknownHeadersUntranslated) {
  core::i18n::SetDefaultLanguage("de");
  std::vector<Customer> list;
  // Workbook warnings stay English under German and include the empty header; "PLZ" still fills
  // Zip.
  ASSERT_TRUE(Read(list, {{"name", "", "Foo", "PLZ"}, {"a", "b", "c", "50667"}}, TableSource::XLSX));
  EXPECT_EQ(warnings_, "unknown header(s): , foo\n");
  EXPECT_EQ(list[0].Zip, "50667");
}

struct FailureCase {
  const char* name;
  TableSource source;
  std::vector<CSVRow> rows;
  const char* error;
};

class TableReaderFailureTest : public TableReaderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TableReaderFailureTest, FailsWithoutAList) {
  std::vector<Customer> list;
  const auto status = Read(list, GetParam().rows, GetParam().source);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().Text(), GetParam().error);
}

// In the bad cell cases, rows and columns count from zero after the header: "abc" is in the second
// data row (row 1) and the fourth column (col 3). CSV and XLSX differ only by the comma.
INSTANTIATE_TEST_SUITE_P(
    TableReader, TableReaderFailureTest,
    ::testing::Values(
        FailureCase{"NoRows", TableSource::CSV, {}, "no data"},
        FailureCase{
            "BadCellCSV",
            TableSource::CSV,
            {{"name", "city", "zip", "count"}, {"a", "b", "c", "1"}, {"a", "b", "c", "abc"}},
            R"(setFieldFromString error in row 1 col 3: invalid integer format: 'abc' - "abc" does not read as a whole number)"},
        FailureCase{
            "BadCellXLSX",
            TableSource::XLSX,
            {{"name", "city", "zip", "count"}, {"a", "b", "c", "1"}, {"a", "b", "c", "abc"}},
            R"(setFieldFromString error in row 1, col 3: invalid integer format: 'abc' - "abc" does not read as a whole number)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableReaderTest, TargetMustBeAListOfRecords) {
  Customer one;
  // A single record is not a list, and a list of strings holds no records; each gets its own
  // error.
  EXPECT_EQ(Read(one, {{"name"}, {"a"}}).error().Text(), "type is not a slice");
  std::vector<std::string> texts;
  EXPECT_EQ(Read(texts, {{"name"}, {"a"}}).error().Text(), "element type is not a struct");
  // No rows is reported before the type.
  EXPECT_EQ(Read(one, {}).error().Text(), "no data");
}

TEST_F(TableReaderTest, GuessedFormatNeedsAKnownHeader) {
  std::vector<Customer> list;
  // The second option marks the format as guessed, which requires at least one header to name a
  // known column.
  const auto status =
      ReadTableInto(MutableView(list), {{"foo", "bar"}, {"1", "2"}}, {"csv"}, TableOptions{TableSource::CSV, true});
  EXPECT_FALSE(status.has_value());
  // One known header ("name") is enough, even next to the unknown "foo".
  EXPECT_TRUE(
      ReadTableInto(MutableView(list), {{"foo", "name"}, {"1", "2"}}, {"csv"}, TableOptions{TableSource::CSV, true}));
}

// A table of one "name" column and `rows` rows that only pretends to hold them, so that a test can
// show a reading refusing before it builds anything.
class PretendedTable : public CellTable {
 public:
  explicit PretendedTable(std::size_t rows) : rows_(rows) {}
  std::size_t Rows() const override { return rows_; }
  std::size_t CellCount(std::size_t) const override { return 1; }
  std::size_t Column(std::size_t, std::size_t) const override { return 0; }
  // Row 0 is the header "name" and every other row holds "x".
  std::string_view Text(std::size_t r, std::size_t) const override { return r == 0 ? "name" : "x"; }
  std::size_t Position(std::size_t r) const override { return r; }
  // Counts calls, so a test can prove the limit refused the table before any cell was set.
  core::Status Set(MutView field, std::size_t r, std::size_t i) const override {
    ++cellsSet;
    return Parse(field, Text(r, i));
  }
  // Reports no cell bytes, so only the records count toward the limit.
  std::size_t Bytes() const override { return 0; }
  // Mutable because Set is const.
  mutable std::size_t cellsSet = 0;

 private:
  std::size_t rows_;
};

// A limit small enough that a test shows it with a few thousand records.
constexpr BuildLimit kSmallLimit{64 * sizeof(Customer), sizeof(Customer) / 4};

TEST_F(TableReaderTest, RecordsAreBoundedByTheSizeOfTheInput) {
  std::vector<Customer> list;
  // For(n) is the floor plus n times the ratio (see the BuildLimit test), so with sizeof(Customer)
  // a multiple of 4, fit = 64 + 1000/4 = 314 records.
  const std::size_t fit = kSmallLimit.For(1000) / sizeof(Customer);
  // A small input may not stand for more records than its limit holds; the check comes first.
  PretendedTable tooMany(fit + 2);
  const TableOptions small{.inputBytes = 1000, .limit = kSmallLimit};
  const auto refused = ReadTableInto(MutableView(list), tooMany, {"csv"}, small);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(IsSizeLimitError(refused.error()));
  EXPECT_TRUE(refused.error().Text().starts_with("input too large for what it holds: 1000 bytes would build at least"))
      << refused.error().Text();
  // No cell was set, so the check ran before any record was built.
  EXPECT_EQ(tooMany.cellsSet, 0u);
  EXPECT_TRUE(list.empty());
  // As many as fit are read; a larger input may build more, and without a size there is no bound.
  PretendedTable enough(fit + 1);
  EXPECT_TRUE(ReadTableInto(MutableView(list), enough, {"csv"}, small));
  EXPECT_EQ(list.size(), fit);
  // 2000 input bytes raise the limit to 64 + 500 records, so the same table now passes;
  // TableOptions{} has no input size and so no bound.
  EXPECT_TRUE(
      ReadTableInto(MutableView(list), tooMany, {"csv"}, TableOptions{.inputBytes = 2000, .limit = kSmallLimit}));
  EXPECT_TRUE(ReadTableInto(MutableView(list), tooMany, {"csv"}, TableOptions{}));
}

TEST_F(TableReaderTest, CellsAndLongTextsCountWithTheRecords) {
  // Records alone fit; their cells and the copies of their long texts do not.
  const std::string longText(100, 'x');
  std::vector<CSVRow> rows{{"name"}};
  for (int i = 0; i < 40; ++i) rows.push_back({longText});
  std::vector<Customer> list;
  // A ratio of 0 makes the limit exactly 40 records, whatever the input size.
  const BuildLimit justRecords{40 * sizeof(Customer), 0};
  const auto refused =
      ReadTableInto(MutableView(list), rows, {"csv"}, TableOptions{.inputBytes = 1, .limit = justRecords});
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(IsSizeLimitError(refused.error()));
  // Adding the table's own bytes and 40 copies of 101 bytes each makes the same rows fit.
  const BuildLimit roomy{justRecords.floorBytes + CSVTable(rows).Bytes() + 40 * (longText.size() + 1), 0};
  EXPECT_TRUE(ReadTableInto(MutableView(list), rows, {"csv"}, TableOptions{.inputBytes = 1, .limit = roomy}));
  EXPECT_EQ(list.size(), 40u);
}

TEST(BuildLimit, AFloorAndARatioThatSaturates) {
  EXPECT_EQ(kImportLimit.For(0), kImportLimit.floorBytes);
  EXPECT_EQ(kImportLimit.For(10), kImportLimit.floorBytes + 10 * kImportLimit.bytesPerInputByte);
  // For(SIZE_MAX) saturates at SIZE_MAX instead of wrapping around.
  EXPECT_EQ(kImportLimit.For(std::size_t(-1)), std::size_t(-1));
  // A larger input never may build less.
  EXPECT_LE(kImportLimit.For(1000), kImportLimit.For(1001));
}

TEST(BuildLimit, TheErrorSaysByHowMuch) {
  const BuildLimit limit{1u << 20, 16};
  // The 3 MiB it would build is 2 MiB over the 1 MiB floor, and the text names both the floor and
  // the 16 bytes per input byte.
  const auto error = BuildLimitError(limit, 1000, 3u << 20);
  EXPECT_EQ(error.Text(),
            "input too large for what it holds: 1000 bytes would build at least 3 MiB of records and values, 2 MiB "
            "more than the 1 MiB allowed (1 MiB and 16 bytes more per byte of input)");
  EXPECT_TRUE(IsSizeLimitError(error));
  EXPECT_TRUE(IsSizeLimitError(TooManyRowsError()));
  // IsSizeLimitError checks the error's kind and not its text: a plain error with the same words
  // doesn't count.
  EXPECT_FALSE(IsSizeLimitError(core::NewError("input too large for what it holds")));
}

}  // namespace
}  // namespace dz::recordio
