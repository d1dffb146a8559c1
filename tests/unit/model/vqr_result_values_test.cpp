// The readers of one value of a service's result map.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "model/vqr/vqr_result_values.h"

namespace dz::model::vqr {
namespace {

using nlohmann::json;

// readString trims the text. It gives nullopt for blank text, for any non-string value, for JSON
// null and for a null pointer.
TEST(VQRResultValuesTest, Strings) {
  const json padded = "  x ";
  const json blank = "   ";
  const json number = 3;
  const json null;
  EXPECT_EQ(readString(&padded), "x");
  EXPECT_EQ(readString(&blank), std::nullopt);
  EXPECT_EQ(readString(&number), std::nullopt);
  EXPECT_EQ(readString(&null), std::nullopt);
  EXPECT_EQ(readString(nullptr), std::nullopt);
}

TEST(VQRResultValuesTest, Dates) {
  const json text = "04.08.2024";
  // The second argument is the key named in error texts.
  EXPECT_EQ(readDate(&text, "k").value()->String(), "04.08.2024");
  const json blank = " ";
  // Blank text and a null pointer succeed with no date; only unreadable text or a wrong JSON type
  // fails.
  EXPECT_EQ(readDate(&blank, "k").value(), std::nullopt);
  EXPECT_EQ(readDate(nullptr, "k").value(), std::nullopt);
  const json bad = "morgen";
  EXPECT_FALSE(readDate(&bad, "k").has_value());
  const json number = 4.5;
  // The error names the JSON type as float64.
  EXPECT_EQ(readDate(&number, "Datum").error().Text(), "unsupported type float64 for date field Datum");
}

TEST(VQRResultValuesTest, Amounts) {
  const json third = 0.125;
  // Amounts are rounded to cents and printed with a comma: 0.125 becomes 0,13 and 12 becomes
  // 12,00.
  EXPECT_EQ(readCurrency(&third, "k").value()->String(), "0,13");
  const json integer = 12;
  EXPECT_EQ(readCurrency(&integer, "k").value()->String(), "12,00");
  const json text = "1.234,56";
  // Text in German form is read with the dot as a thousands separator, which is dropped when
  // printed.
  EXPECT_EQ(readCurrency(&text, "k").value()->String(), "1234,56");
  const json blank = "  ";
  EXPECT_EQ(readCurrency(&blank, "k").value(), std::nullopt);
  const json flag = true;
  EXPECT_EQ(readCurrency(&flag, "Betrag").error().Text(), "unsupported type bool for currency field Betrag");
}

TEST(VQRResultValuesTest, Integers) {
  const json four = 4.9;
  // Fractions are cut toward zero: 4.9 gives 4 and -4.9 gives -4.
  EXPECT_EQ(readInt(&four, "k").value(), 4);
  const json minus = -4.9;
  EXPECT_EQ(readInt(&minus, "k").value(), -4);
  const json integer = 3;
  EXPECT_EQ(readInt(&integer, "k").value(), 3);
  const json text = "17";
  EXPECT_EQ(readInt(&text, "k").value(), 17);
  const json padded = " 4";
  const auto failed = readInt(&padded, "k");
  ASSERT_FALSE(failed.has_value());
  // Unlike readString, readInt does not trim, so a leading space makes the text unreadable.
  EXPECT_EQ(failed.error().Text(), "\" 4\" does not read as a whole number");
  const json blank = "";
  // An empty string reads as no value, not as an error.
  EXPECT_EQ(readInt(&blank, "k").value(), std::nullopt);
  const json list = json::array();
  EXPECT_EQ(readInt(&list, "Kinder").error().Text(), "unsupported type []interface {} for int field Kinder");
  const json huge = 1e300;
  // A number far outside the integer range fails instead of being cut.
  EXPECT_FALSE(readInt(&huge, "k").has_value());
}

TEST(VQRResultValuesTest, Flags) {
  const json ja = "Ja ";
  // A trailing space is tolerated here, and "NEIN" is read in capitals.
  EXPECT_EQ(readBool10(&ja, "k").value(), core::Bool10(true));
  const json empty = "";
  // Unlike the other readers, empty text reads as false; only a null pointer gives no value.
  EXPECT_EQ(readBool10(&empty, "k").value(), core::Bool10(false));
  const json nein = "NEIN";
  EXPECT_EQ(readBool10(&nein, "k").value(), core::Bool10(false));
  const json number = 2;
  // Any non-zero number reads as true, and zero as false.
  EXPECT_EQ(readBool10(&number, "k").value(), core::Bool10(true));
  const json zero = 0.0;
  EXPECT_EQ(readBool10(&zero, "k").value(), core::Bool10(false));
  const json boolean = true;
  EXPECT_EQ(readBool10(&boolean, "k").value(), core::Bool10(true));
  EXPECT_EQ(readBool10(nullptr, "k").value(), std::nullopt);
  const json wahr = "wahr";
  EXPECT_EQ(readBool10(&wahr, "k").error().Text(), "invalid Bool10 value \"wahr\"");
  const json object = json::object();
  EXPECT_EQ(readBool10(&object, "x").error().Text(), "unsupported type map[string]interface {} for bool field x");
}

}  // namespace
}  // namespace dz::model::vqr
