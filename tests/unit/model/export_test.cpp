/*
 * Tests ExportOptions: which records a default or changed option set selects, reading since and
 * status from text, building the query URL, and the eight presets. The options are plain fields
 * (Active, Removed, Archived, Deep, Since, Status, BypassPermissions) read through Include,
 * Exclude, Is, Has and Should helpers. By default active records are included, removed and
 * archived ones are left out, and the export is deep. SetSinceString and SetStatusString clear
 * their field on empty text and on failure, and GetOptionsUrl appends since before status.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/export.h"

namespace dz::model {
namespace {

// A default-constructed ExportOptions selects active records only, goes deep, has no since or
// status and does not bypass permissions; each Include helper is the opposite of its Exclude
// helper.
TEST(ExportOptionsTest, UnsetOptionsIncludeActiveOnlyAndAreDeep) {
  const ExportOptions o;
  EXPECT_TRUE(o.IncludeActive());
  EXPECT_FALSE(o.ExcludeActive());
  EXPECT_FALSE(o.IncludeRemoved());
  EXPECT_TRUE(o.ExcludeRemoved());
  EXPECT_FALSE(o.IncludeArchived());
  EXPECT_TRUE(o.ExcludeArchived());
  EXPECT_TRUE(o.IsDeep());
  EXPECT_FALSE(o.IsFlat());
  EXPECT_FALSE(o.HasSince());
  EXPECT_FALSE(o.HasStatus());
  EXPECT_FALSE(o.ShouldBypassPermissions());
}

// A set Since holding the zero time still counts as no since, and a Status of blanks only still
// counts as no status, so Has checks content as well as presence.
TEST(ExportOptionsTest, SetFieldsAnswerTheirValue) {
  ExportOptions o;
  o.Removed = true;
  o.Archived = true;
  o.Active = false;
  o.Deep = false;
  o.BypassPermissions = true;
  EXPECT_TRUE(o.IncludeRemoved());
  EXPECT_TRUE(o.IncludeArchived());
  EXPECT_TRUE(o.ExcludeActive());
  EXPECT_TRUE(o.IsFlat());
  EXPECT_TRUE(o.ShouldBypassPermissions());
  o.Since = core::Time();
  EXPECT_FALSE(o.HasSince()) << "the zero time is empty";
  o.Since = core::NewTime(1700000000000);
  EXPECT_TRUE(o.HasSince());
  o.Status = AssignmentStateType("  ");
  EXPECT_FALSE(o.HasStatus());
  o.Status = AssignmentStateType("pending");
  EXPECT_TRUE(o.HasStatus());
}

// Accepts Unix milliseconds or a date, which is read as UTC midnight. Blank text stores the zero
// time but empty text clears Since. On a parse failure Since is cleared rather than kept at its
// earlier value (here 1), and the error quotes the text.
TEST(ExportOptionsTest, SinceFromText) {
  ExportOptions o;
  ASSERT_TRUE(o.SetSinceString("1700000000000"));
  ASSERT_TRUE(o.Since);
  EXPECT_EQ(o.Since->UnixMilli(), 1700000000000);
  ASSERT_TRUE(o.SetSinceString("2024-08-04"));
  EXPECT_EQ(o.Since->RFC3339(), "2024-08-04T00:00:00Z");
  ASSERT_TRUE(o.SetSinceString("   "));
  ASSERT_TRUE(o.Since);
  EXPECT_TRUE(o.Since->IsZero());
  ASSERT_TRUE(o.SetSinceString(""));
  EXPECT_FALSE(o.Since);
  o.Since = core::NewTime(1);
  const auto bad = o.SetSinceString("yesterday");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Text(), R"(cannot parse time string: "yesterday")");
  EXPECT_FALSE(o.Since);
}

// The German label "Storniert" is stored as the state "cancelled". Empty text clears Status, and
// an unknown label fails, clears the earlier "pending" and names the text in the error.
TEST(ExportOptionsTest, StatusFromText) {
  ExportOptions o;
  ASSERT_TRUE(o.SetStatusString("Storniert"));
  EXPECT_EQ(o.Status, AssignmentStateType("cancelled"));
  ASSERT_TRUE(o.SetStatusString(""));
  EXPECT_FALSE(o.Status);
  o.Status = AssignmentStateType("pending");
  const auto bad = o.SetStatusString("Rückruf erbeten");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Text(), "invalid assignment state: Rückruf erbeten");
  EXPECT_FALSE(o.Status);
}

// One URL case: a label for failure messages, the since and status texts to set, the base URL and
// the URL wanted.
struct UrlCase {
  const char* what;
  const char* since;
  const char* status;
  const char* url;
  const char* want;
};

// Since is written as Unix milliseconds, so one second before the epoch gives -1000, and it always
// comes before status. A URL that already has a query is extended with "&", and with neither
// option set the URL is returned unchanged.
TEST(ExportOptionsTest, OptionsUrl) {
  const UrlCase cases[] = {
      {"nothing set", "", "", "https://h/api/debtor/export", "https://h/api/debtor/export"},
      {"status only", "", "Storniert", "https://h/x", "https://h/x?status=cancelled"},
      {"since only", "1700000000000", "", "https://h/x", "https://h/x?since=1700000000000"},
      {"both", "1700000000000", "to_confirm", "https://h/x", "https://h/x?since=1700000000000&status=to_confirm"},
      {"url with a query", "1700000000000", "invoiced", "https://h/x?deep=true",
       "https://h/x?deep=true&since=1700000000000&status=invoiced"},
      {"time before the epoch", "1969-12-31T23:59:59Z", "", "u", "u?since=-1000"},
  };
  for (const UrlCase& c : cases) {
    ExportOptions o;
    ASSERT_TRUE(o.SetSinceString(c.since)) << c.what;
    ASSERT_TRUE(o.SetStatusString(c.status)) << c.what;
    EXPECT_EQ(o.GetOptionsUrl(c.url), c.want) << c.what;
  }
}

// Presets 0–3 and 4–7 repeat the same flag pattern (removed only, active only, archived only, all
// three), with Deep false in the first four and true in the last four. For example preset 5 has i
// % 4 = 1, so it is active only and deep. No preset sets since, status or bypass.
TEST(ExportOptionsTest, EightPresets) {
  const auto presets = ExportPresets();
  ASSERT_EQ(presets.size(), 8u);
  // Row i % 4 holds the expected Removed, Active and Archived flags, in that order.
  const bool want[4][3] = {{true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const ExportOptions& o = presets[i];
    EXPECT_EQ(o.Removed, want[i % 4][0]) << i;
    EXPECT_EQ(o.Active, want[i % 4][1]) << i;
    EXPECT_EQ(o.Archived, want[i % 4][2]) << i;
    EXPECT_EQ(o.Deep, i >= 4) << i;
    EXPECT_FALSE(o.Since || o.Status || o.BypassPermissions) << i;
  }
}

}  // namespace
}  // namespace dz::model
