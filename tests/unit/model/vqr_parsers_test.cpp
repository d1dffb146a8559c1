// The parsers and printers of the legacy words for phases and order types.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "model/vqr/vqr_parsers.h"

namespace dz::model::vqr {
namespace {

using Parser = core::Result<std::string> (*)(const std::optional<std::string>&);

// One table row: parse points at one of the four parser or printer functions, which all take an
// optional string.
struct ParseCase {
  const char* name;
  Parser parse;
  std::optional<std::string> input;
  std::string want;       // the result when it succeeds
  std::string wantError;  // the error text when it fails
};

class VQRParsersTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(VQRParsersTest, Result) {
  const ParseCase& c = GetParam();
  const core::Result<std::string> got = c.parse(c.input);
  // An empty wantError selects the success branch. So every success row leaves wantError empty,
  // and every failure row must give a non-empty text.
  if (c.wantError.empty()) {
    ASSERT_TRUE(got.has_value()) << got.error().Text();
    EXPECT_EQ(*got, c.want);
  } else {
    // On an unexpected success, the value that came back is printed.
    ASSERT_FALSE(got.has_value()) << *got;
    EXPECT_EQ(got.error().Text(), c.wantError);
  }
}

// Whitespace-only and absent input both count as empty, but " 1" fails, so other input is not
// trimmed before lookup. Parsing accepts a display name, a digit or an identifier in any case.
// Printing accepts only an identifier in any case, and rejects digits and display names.
INSTANTIATE_TEST_SUITE_P(
    Cases, VQRParsersTest,
    ::testing::Values(ParseCase{"PhaseByName", VQRParsePhase, "Vorgerichtlich", "prec", ""},
                      ParseCase{"PhaseByDigit", VQRParsePhase, "4", "sv", ""},
                      ParseCase{"PhaseByIdentifier", VQRParsePhase, "POSTC", "postc", ""},
                      ParseCase{"PhaseUmlautInCapitals", VQRParsePhase, "ÜBERWACHUNG", "sv", ""},
                      ParseCase{"PhaseBlank", VQRParsePhase, "  ", "", "Stadium ist leer"},
                      ParseCase{"PhaseAbsent", VQRParsePhase, std::nullopt, "", "Stadium ist leer"},
                      ParseCase{"PhaseNotTrimmed", VQRParsePhase, " 1", "", "ungültiges Stadium:  1"},
                      ParseCase{"PhaseUnknown", VQRParsePhase, "Später", "", "ungültiges Stadium: Später"},
                      ParseCase{"PrintPhase", VQRPhase, "PREC", "Vorgerichtlich", ""},
                      ParseCase{"PrintPhaseSv", VQRPhase, "sv", "Überwachung", ""},
                      ParseCase{"PrintPhaseDigit", VQRPhase, "1", "", "ungültige Phase: 1"},
                      ParseCase{"PrintPhaseEmpty", VQRPhase, "", "", "Phase ist leer"},
                      ParseCase{"TypeByName", VQRParseType, "Standardauftrag B2B", "b2b", ""},
                      ParseCase{"TypeByIdentifier", VQRParseType, "EIL", "eil", ""},
                      ParseCase{"TypeUnknown", VQRParseType, "Eilig", "", "ungültige Auftragsart: Eilig"},
                      ParseCase{"TypeEmpty", VQRParseType, std::nullopt, "", "Auftragsart ist leer"},
                      ParseCase{"PrintType", VQRType, "B2B", "Standardauftrag B2B", ""},
                      ParseCase{"PrintTypeByName", VQRType, "Doublette", "", "ungültige Auftragsart: Doublette"},
                      ParseCase{"PrintTypeAbsent", VQRType, std::nullopt, "", "Auftragsart ist leer"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Printing a lower-case identifier and parsing the result gives back the same identifier, for all
// four phases and all five order types.
TEST(VQRParsersRoundTripTest, EveryPrintedNameParsesBack) {
  for (const char* phase : {"prec", "c", "postc", "sv"}) {
    EXPECT_EQ(VQRParsePhase(VQRPhase(phase).value()).value(), phase);
  }
  for (const char* type : {"eil", "ger", "std", "b2b", "dou"}) {
    EXPECT_EQ(VQRParseType(VQRType(type).value()).value(), type);
  }
}

}  // namespace
}  // namespace dz::model::vqr
