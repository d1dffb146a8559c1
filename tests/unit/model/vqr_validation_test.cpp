// The claim-sum rule of the legacy records and the postcode record's checks.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/catalogue_files.h"
#include "core/i18n.h"
#include "model/vqr/vqr_records.h"
#include "recordio/validation.h"
#include "validation_capture.h"

namespace dz::model::vqr {
namespace {

using testing::Finding;
using testing::FindingsOf;
using Amount = std::optional<core::CurrencyDE>;

// A wraps a double as a present amount. {} in the rows below stands for an absent amount.
Amount A(double v) { return core::CurrencyDE(v); }

// h, k, z, p and g fill Hauptforderung, Kosten, Zinsen, Zahlungen and Gesamtforderung, in that
// order.
struct ClaimCase {
  const char* name;
  Amount h, k, z, p, g;
  std::vector<Finding> want;
};

class VQRClaimSumTest : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(VQRClaimSumTest, Findings) {
  const ClaimCase& c = GetParam();
  VQRForderung f;
  f.Hauptforderung = c.h;
  f.Kosten = c.k;
  f.Zinsen = c.z;
  f.Zahlungen = c.p;
  f.Gesamtforderung = c.g;
  // The rule gives the same findings on the part alone and inside a VQR1, with the same field
  // names.
  EXPECT_EQ(FindingsOf(f), c.want);
  VQR1 record;
  record.forderung = f;
  EXPECT_EQ(FindingsOf(record), c.want);
}

const std::string kMustBeSet = "main_amount_and_costs_and_total_amount_must_be_set";
const std::string kMustEqual = "main_amount_and_costs_must_equal_total_amount";

// The total must equal principal plus costs plus interest minus payments: 100+20+5-25 = 100. Zero
// or absent interest adds nothing. 0.10+0.20 as doubles is not exactly 0.30, so the check compares
// after rounding to cents. A mismatch is reported on Gesamtforderung with the total, the sum, the
// principal, the costs and the interest (absent interest shown as 0,00). A missing principal,
// costs or total gives a finding with an empty field name and the three required amounts, each
// absent one shown as <nil>.
INSTANTIATE_TEST_SUITE_P(
    Cases, VQRClaimSumTest,
    ::testing::Values(
        ClaimCase{"PrincipalPlusCosts", A(100), A(20), {}, {}, A(120), {}},
        ClaimCase{"PlusInterest", A(100), A(20), A(5), {}, A(125), {}},
        ClaimCase{"PlusInterestMinusPayments", A(100), A(20), A(5), A(25), A(100), {}},
        ClaimCase{"EmptyInterestSkipped", A(100), A(20), A(0), A(20), A(100), {}},
        ClaimCase{"AbsentInterestSkipped", A(100), A(20), {}, A(20), A(100), {}},
        ClaimCase{"RoundedBeforeCompare", A(0.10), A(0.20), {}, {}, A(0.30), {}},
        ClaimCase{"TotalTooHigh",
                  A(100),
                  A(20),
                  A(5),
                  {},
                  A(130),
                  {{"Gesamtforderung", kMustEqual, {"130,00", "125,00", "100,00", "20,00", "5,00"}}}},
        ClaimCase{"AbsentInterestShowsZero",
                  A(100),
                  A(20),
                  {},
                  {},
                  A(130),
                  {{"Gesamtforderung", kMustEqual, {"130,00", "120,00", "100,00", "20,00", "0,00"}}}},
        ClaimCase{"CostsAbsent", A(100), {}, A(5), A(1), A(100), {{"", kMustBeSet, {"100,00", "<nil>", "100,00"}}}},
        ClaimCase{"AllAbsent", {}, {}, {}, {}, {}, {{"", kMustBeSet, {"<nil>", "<nil>", "<nil>"}}}}),
    [](const ::testing::TestParamInfo<ClaimCase>& info) { return std::string(info.param.name); });

// Tests that read the texts of findings from the connector's catalogue.
class VQRMessagesTest : public ::testing::Test {
 protected:
  // The connector's catalogue is loaded once before the suite, so finding texts can be resolved to
  // messages.
  static void SetUpTestSuite() { core::i18n::AddTranslationFiles(core::i18n::ConnectorTranslationFiles()); }
};

TEST_F(VQRMessagesTest, ClaimSumFinding) {
  VQR1 record;
  record.forderung.Hauptforderung = A(100);
  record.forderung.Kosten = A(20);
  record.forderung.Zinsen = A(5);
  record.forderung.Gesamtforderung = A(130);
  // "en" selects the language for the texts of findings.
  recordio::ValidationObject v("en", recordio::View(record));
  v.validateIfPossible(recordio::View(record));
  ASSERT_EQ(v.Items.size(), 1u);
  EXPECT_EQ(v.Items[0].Field, "Gesamtforderung");
  // The catalogue text carries the same five values as the finding; payments do not appear in it.
  EXPECT_EQ(v.Items[0].Error.Text(),
            "The total claim (130,00 != sum 125,00) must equal the principal claim (100,00) plus costs (20,00) and "
            "optionally interest (5,00)");
}

// The ID is stored as given, without trimming.
VQRPLZ Postcode(const char* id) {
  VQRPLZ p;
  p.key.ID = id;
  return p;
}

TEST(VQRValidationTest, Identifiers) {
  // VQR1 and VQR2 with no key set report the all-zero UUID text, and VQR3 reports its key's UUID.
  EXPECT_EQ(VQR1{}.GetID(), "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(VQR2{}.GetID(), "00000000-0000-0000-0000-000000000000");
  VQR3 v3;
  v3.key.ID = core::MustParseUUID("aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
  EXPECT_EQ(v3.GetID(), "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
  // VQRPLZ returns its ID text unchanged, so an unset ID gives an empty string and spaces are
  // kept.
  EXPECT_EQ(VQRPLZ{}.GetID(), "");
  EXPECT_EQ(Postcode(" 10115").GetID(), " 10115");
}

TEST(VQRValidationTest, VQR2AndVQR3HaveNoRulesOfTheirOwn) {
  // VQR2 and VQR3 carry no validate function in their descriptions.
  EXPECT_EQ(recordio::TypeInfoOf<VQR2>().validate, nullptr);
  EXPECT_EQ(recordio::TypeInfoOf<VQR3>().validate, nullptr);
}

// Any partner data, such as an email (even an empty one) or AcceptMinors set to false, brings
// findings on both PartnerID and PartnerREF. Here they remain until PartnerREF is set after
// PartnerID.
TEST(VQRValidationTest, PostcodePartnerDataNeedAPartner) {
  const std::vector<Finding> partnerFindings{{"PartnerID", "partner_field_set", {}},
                                             {"PartnerREF", "partner_field_set", {}}};
  VQRPLZ p = Postcode("10115");
  EXPECT_EQ(FindingsOf(p), std::vector<Finding>{});
  p.Email = "a@b.de";
  EXPECT_EQ(FindingsOf(p), partnerFindings);
  p.Email = "";
  EXPECT_EQ(FindingsOf(p), partnerFindings);
  p.PartnerID = core::UUID();
  EXPECT_EQ(FindingsOf(p), partnerFindings);
  p.PartnerREF = "P-1";
  EXPECT_EQ(FindingsOf(p), std::vector<Finding>{});
  VQRPLZ minors = Postcode("10115");
  minors.AcceptMinors = false;
  EXPECT_EQ(FindingsOf(minors), partnerFindings);
}

// An ID of only spaces gives just the id_empty finding, and the email's partner findings are not
// reported. Validate in "de" turns it into the German text.
TEST_F(VQRMessagesTest, EmptyPostcodeIsAFindingAndStopsTheRecord) {
  VQRPLZ p = Postcode("  ");
  p.Email = "a@b.de";
  EXPECT_EQ(FindingsOf(p), (std::vector<Finding>{{"ID", "id_empty", {}}}));
  recordio::ValidationObject v("de", recordio::View(p));
  v.Validate();
  ASSERT_EQ(v.Items.size(), 1u);
  EXPECT_EQ(v.Items[0].Error.Text(), "ID ist leer");
}

}  // namespace
}  // namespace dz::model::vqr
