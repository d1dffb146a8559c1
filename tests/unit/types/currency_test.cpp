/*
 * Tests Currency and CurrencyDE, amounts built from and read back as doubles rounded to two
 * decimals, and ParseCurrency, which reads typed amounts with currency signs, grouping and either
 * decimal mark. Every arithmetic result goes through the same rounding as roundToTwoDecimals.
 * CurrencyDE differs from Currency in its comma text and YAML forms. RunReadCases compares each
 * reader's outcome with the amount's String or the error text, and checks that a failed read
 * leaves the starting amount.
 */
#include "core/types/currency.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/fmt.h"
#include "tokens.h"

namespace dz::core {
namespace {

using namespace test_tokens;
static_assert(ValueType<Currency>);
static_assert(ValueType<CurrencyDE>);

TEST(RoundToTwoDecimals, HalvesAwayFromZeroInDoubleArithmetic) {
  // Halves go away from zero, but only on the double as stored: 1.005 and 1.015 lie just below
  // their halves in binary, so they round down, while the exact 0.125 rounds to 0.13.
  const std::vector<std::pair<double, double>> cases = {
      {0.125, 0.13}, {-0.125, -0.13}, {1.005, 1.00}, {1.015, 1.01}, {12.344, 12.34}, {99.999, 100.0}, {0, 0},
  };
  for (const auto& [x, want] : cases) EXPECT_EQ(roundToTwoDecimals(x), want) << x;
}

TEST(ParseCurrency, TypedAmounts) {
  // One dot or comma alone is the decimal mark ("1.234" is 1.23 after rounding, "12,5" is 12.5).
  // With both, the last one is the decimal mark, and repeated dots are grouping. Signs and codes
  // are dropped, and 1e-400 underflows to 0 rather than failing.
  const std::vector<std::pair<std::string, double>> cases = {
      {"1.234,56 €", 1234.56},
      {"1,234.56", 1234.56},
      {"12,5", 12.5},
      {"EUR 12,50", 12.5},
      {"1.234.567,89", 1234567.89},
      {"1e3", 1000},
      {"1.234", 1.23},
      {"", 0},
      {"   ", 0},
      {"CHF 99.95", 99.95},
      {"$-3", -3},
      {"5 USD", 5},
      {"¥100", 100},
      {"£1,50", 1.5},
      {"-1.005", -1.0},
      {"0x1p-2", 0.25},
      {"1_000,5", 1000.5},
      {"+.5", 0.5},
      {"1e-400", 0},
      {" 12.5 € ", 12.5},
  };
  for (const auto& [text, want] : cases) {
    const auto amount = ParseCurrency(text);
    ASSERT_TRUE(amount) << text << ": " << amount.error().Text();
    EXPECT_EQ(amount->Float(), want) << text;
  }
}

TEST(ParseCurrency, Failures) {
  // Two commas, mixed marks in the wrong places, text, NaN, infinities, overflow, an inner space
  // and doubled underscores all fail, quoting the input.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"€", ""},                   // emptiness is tested before the signs go
      {"1,234,567", "1,234,567"},  // three parts stay as they are
      {"1.234,5,6", "1.234,5,6"},
      {"12.5.3", "12.5.3"},
      {"abc", "abc"},
      {"NaN", "NaN"},
      {"inf", "inf"},
      {"-Infinity", "-Infinity"},
      {"1e400", "1e400"},
      {"12 50", "12 50"},
      {"1__0", "1__0"},
  };
  for (const auto& [text, quoted] : cases) {
    const auto amount = ParseCurrency(text);
    ASSERT_FALSE(amount) << text << " read as " << amount->Float();
    EXPECT_EQ(amount.error().Text(), Sprintf("cannot parse currency string: %q", quoted)) << text;
  }
}

TEST(Currency, ArithmeticRoundsEveryResult) {
  const Currency a(0.1);
  const Currency b(0.2);
  // 0.1 + 0.2 gives exactly 0.3 once rounded, unlike plain doubles.
  EXPECT_EQ(a.Add(b), Currency(0.3));
  EXPECT_EQ(a.Add(b).Float(), 0.3);
  EXPECT_EQ(b.Sub(Currency(0.3)).Float(), -0.1);
  EXPECT_EQ(Currency(10).Div(3).Float(), 3.33);
  // Dividing by zero gives zero, not infinity or an error.
  EXPECT_EQ(Currency(10).Div(0).Float(), 0);
  EXPECT_EQ(Currency(1).Mul(1.005).Float(), 1.0);
  EXPECT_EQ(Currency(2.5).Mul(3).Float(), 7.5);
  EXPECT_EQ(Currency(-1.5).Abs().Float(), 1.5);
  EXPECT_TRUE(a.Less(b));
  EXPECT_TRUE(b.Greater(a));
  // 0.104 rounds to 0.10 and so equals 0.1; likewise 0.004 rounds to zero and is not positive.
  EXPECT_TRUE(a.Equal(Currency(0.104)));
  EXPECT_TRUE(Currency::Zero().IsZero());
  EXPECT_TRUE(Currency::ZeroPtr()->IsZero());
  EXPECT_TRUE(Currency(-0.01).IsNegative());
  EXPECT_TRUE(Currency(0.01).IsPositive());
  EXPECT_FALSE(Currency(0.004).IsPositive());
}

TEST(Currency, TextForms) {
  // String always shows two decimals with a dot.
  EXPECT_EQ(Currency(1234.5).String(), "1234.50");
  EXPECT_EQ(Currency(-0.1).String(), "-0.10");
  EXPECT_EQ(Currency(1e6).String(), "1000000.00");
  EXPECT_EQ(CurrencyDE(1234.5).String(), "1234,50");
  EXPECT_EQ(Sprintf("%v|%s|%T", Currency(12.5), CurrencyDE(12.5), CurrencyDE()), "12.50|12,50|types.CurrencyDE");
}

TEST(CurrencyDE, ConversionsKeepAbsence) {
  EXPECT_EQ(CurrencyDE(Currency(3.5)).ToCurrency(), Currency(3.5));
  EXPECT_EQ(NewCurrencyDE(1.005).Float(), 1.0);
  EXPECT_EQ(ParseCurrencyDE("1.234,56")->String(), "1234,56");
  EXPECT_FALSE(ToCurrencyPtr(std::nullopt));
  EXPECT_EQ(ToCurrencyPtr(CurrencyDE(2))->Float(), 2);
  EXPECT_FALSE(ToCurrencyDEPtr(std::nullopt));
  EXPECT_EQ(ToCurrencyDEPtr(Currency(2))->String(), "2,00");
  // The sum comes out as 1,01, so the 0.005 part counts as a cent.
  EXPECT_EQ(CurrencyDE(1).Add(CurrencyDE(0.005)).String(), "1,01");
}

TEST(CurrencyForms, Written) {
  std::string json;
  for (const double amount : {12.5, 100.0, 1234567.89, -0.1, 1e21, 0.0}) {
    Currency c(amount);
    ValueTraits<Currency>::AppendJSON(json, c);
    json.push_back(' ');
  }
  // JSON writes plain digits with no exponent and no trailing zeros, even for 1e21.
  EXPECT_EQ(json, "12.5 100 1234567.89 -0.1 999999999999999900000 0 ");
  // Currency's YAML form is a number, while CurrencyDE's is the comma text. XML takes the short
  // form, exponent included, and Text uses two decimals with a dot for both types.
  EXPECT_EQ(ValueTraits<Currency>::YAML(Currency(1e6)), 1e6);
  EXPECT_EQ(ValueTraits<Currency>::XML(Currency(12.5)), "12.5");
  EXPECT_EQ(ValueTraits<Currency>::XML(Currency(1e6)), "1e+06");
  EXPECT_EQ(ValueTraits<Currency>::Text(Currency(12.5)), "12.50");

  const CurrencyDE de(1234.5);
  std::string deJson;
  ValueTraits<CurrencyDE>::AppendJSON(deJson, de);
  EXPECT_EQ(deJson, "1234.5");
  EXPECT_EQ(ValueTraits<CurrencyDE>::YAML(de), "1234,50");
  EXPECT_EQ(ValueTraits<CurrencyDE>::XML(de), "1234.5");
  EXPECT_EQ(ValueTraits<CurrencyDE>::Text(de), "1234.50");
}

template <class T>
struct ReadCase {
  // The reader under test, applied to an amount that starts at 7.
  std::string name;
  std::function<Status(T&)> read;
  std::string want;  // the String of the amount, or the error text
};

template <class T>
void RunReadCases(const std::vector<ReadCase<T>>& cases) {
  for (const auto& c : cases) {
    // Starting at 7 makes any change by a failed read visible.
    T amount(7);
    const Status status = c.read(amount);
    EXPECT_EQ(status ? amount.String() : "error: " + status.error().Text(), c.want) << c.name;
    if (!status) {
      EXPECT_EQ(amount.Float(), 7) << c.name << ": a failed read changed the amount";
    }
  }
}

TEST(CurrencyForms, Readers) {
  using T = ValueTraits<Currency>;
  const nlohmann::json object = nlohmann::json::object();
  // JSON null, empty strings and empty XML or text read as zero; typed strings go through
  // ParseCurrency. An overflowing JSON number, YAML .nan and -.inf, and text nan fail with the
  // currency parse error. Bools, objects and mappings are refused by their kind.
  RunReadCases<Currency>({
      {"json number", [](Currency& c) { return T::ReadJSON(c, JsonNumber("12.344")); }, "12.34"},
      {"json half", [](Currency& c) { return T::ReadJSON(c, JsonNumber("0.125")); }, "0.13"},
      {"json null", [](Currency& c) { return T::ReadJSON(c, JsonNull()); }, "0.00"},
      {"json empty string", [](Currency& c) { return T::ReadJSON(c, JsonString("")); }, "0.00"},
      {"json typed string", [](Currency& c) { return T::ReadJSON(c, JsonString("1.234,56 €")); }, "1234.56"},
      {"json bad string", [](Currency& c) { return T::ReadJSON(c, JsonString("abc")); },
       "error: cannot parse currency string: \"abc\""},
      {"json huge", [](Currency& c) { return T::ReadJSON(c, JsonNumber("1e400")); },
       "error: cannot parse currency string: \"1e400\""},
      {"json bool", [](Currency& c) { return T::ReadJSON(c, JsonBool(false)); },
       "error: true or false where an amount was expected"},
      {"json object", [&](Currency& c) { return T::ReadJSON(c, JsonTree(object)); },
       "error: an object where an amount was expected"},
      {"yaml number", [](Currency& c) { return T::ReadYAML(c, YamlPlain("12.5")); }, "12.50"},
      {"yaml grouped", [](Currency& c) { return T::ReadYAML(c, YamlPlain("1_000")); }, "1000.00"},
      {"yaml comma", [](Currency& c) { return T::ReadYAML(c, YamlQuoted("12,5")); }, "12.50"},
      {"yaml empty", [](Currency& c) { return T::ReadYAML(c, YamlPlain("")); }, "0.00"},
      {"yaml null", [](Currency& c) { return T::ReadYAML(c, YamlNull()); }, "0.00"},
      {"yaml nan", [](Currency& c) { return T::ReadYAML(c, YamlPlain(".nan")); },
       "error: cannot parse currency string: \".nan\""},
      {"yaml inf", [](Currency& c) { return T::ReadYAML(c, YamlPlain("-.inf")); },
       "error: cannot parse currency string: \"-.inf\""},
      {"yaml mapping", [&](Currency& c) { return T::ReadYAML(c, YamlTree(object)); },
       "error: a mapping where an amount was expected"},
      {"xml empty", [](Currency& c) { return T::ReadXML(c, ""); }, "0.00"},
      {"xml number", [](Currency& c) { return T::ReadXML(c, " 12.5\n"); }, "12.50"},
      {"xml typed", [](Currency& c) { return T::ReadXML(c, "12,50 €"); }, "12.50"},
      {"xml bad", [](Currency& c) { return T::ReadXML(c, "x"); }, "error: cannot parse currency string: \"x\""},
      {"text empty", [](Currency& c) { return T::ReadText(c, ""); }, "0.00"},
      {"text comma", [](Currency& c) { return T::ReadText(c, "12,5"); }, "12.50"},
      {"text nan", [](Currency& c) { return T::ReadText(c, "nan"); }, "error: cannot parse currency string: \"nan\""},
  });
}

TEST(CurrencyDEForms, Readers) {
  using T = ValueTraits<CurrencyDE>;
  // CurrencyDE reads the same kinds, comma or dot decimal alike, trimming spaces, and keeps its
  // comma form in String.
  RunReadCases<CurrencyDE>({
      {"yaml comma text", [](CurrencyDE& c) { return T::ReadYAML(c, YamlPlain(" 1234,50 ")); }, "1234,50"},
      {"yaml number", [](CurrencyDE& c) { return T::ReadYAML(c, YamlPlain("1234.5")); }, "1234,50"},
      {"yaml empty", [](CurrencyDE& c) { return T::ReadYAML(c, YamlQuoted("")); }, "0,00"},
      {"yaml bad", [](CurrencyDE& c) { return T::ReadYAML(c, YamlPlain("x")); },
       "error: cannot parse currency string: \"x\""},
      {"json number", [](CurrencyDE& c) { return T::ReadJSON(c, JsonNumber("1234.5")); }, "1234,50"},
      {"xml", [](CurrencyDE& c) { return T::ReadXML(c, "1234.5"); }, "1234,50"},
      {"text", [](CurrencyDE& c) { return T::ReadText(c, "1.234,5"); }, "1234,50"},
  });
}

}  // namespace
}  // namespace dz::core
