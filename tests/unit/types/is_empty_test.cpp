/*
 * Checks IsEmpty, which decides per type whether a value counts as absent. This covers zero
 * numbers, blank or nil-UUID text, empty containers, null pointers or pointers to an empty value,
 * absent optionals and the zero forms of the project's value types. Optionals, pointers and
 * variants pass the question on to what they hold. A record type takes part by specialising
 * EmptyTest with a Check function, as Pair does here.
 */
#include "core/types/is_empty.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/types/boolean.h"
#include "core/types/byte_text.h"
#include "core/types/currency.h"
#include "core/types/date_de.h"
#include "core/types/iban.h"
#include "core/types/json_object.h"
#include "core/types/parse_time.h"
#include "core/types/time.h"
#include "core/types/uuid.h"

namespace dz::core {

// A record with its own rule, as the field model gives described records.
struct Pair {
  std::string first;
  std::optional<int> second;
};
template <>
struct EmptyTest<Pair> {
  // Pair counts as empty only when both members do. {" ", 0} is empty because blank text and an
  // optional holding 0 both are.
  static bool Check(const Pair& p) { return IsEmpty(p.first) && IsEmpty(p.second); }
};

namespace {

TEST(IsEmpty, ByKind) {
  // The nil UUID written as text, which IsEmpty treats like blank text.
  const std::string nilText = "00000000-0000-0000-0000-000000000000";
  const std::string text = "x";
  const std::string blank = " ";
  struct Case {
    std::string name;
    bool got;
    bool want;
  };
  // A plain bool is not empty even when false, while Bool10 and BoolJN holding false are. A
  // std::array counts only by size, so two zeros are not empty, and the nil-UUID text is empty
  // only without padding. Currency 0.004 is below one cent and counts as zero. Time stays empty up
  // to, but not including, 1 ms after the epoch. A one-byte Challenge holding NUL and a JsonObject
  // whose only member is null are not empty.
  const std::vector<Case> cases = {
      {"nullptr", IsEmpty(nullptr), true},
      {"monostate", IsEmpty(std::monostate{}), true},
      {"false", IsEmpty(false), false},
      {"true", IsEmpty(true), false},
      {"int 0", IsEmpty(0), true},
      {"int 5", IsEmpty(5), false},
      {"unsigned 0", IsEmpty(0u), true},
      {"int64 -1", IsEmpty(std::int64_t{-1}), false},
      {"double 0.0", IsEmpty(0.0), true},
      {"float 0.5", IsEmpty(0.5f), false},
      {"three blanks", IsEmpty(std::string("   ")), true},
      {"unicode blanks", IsEmpty(std::string("\u00a0\u2003")), true},
      {"text", IsEmpty(std::string("a")), false},
      {"nil-UUID text", IsEmpty(nilText), true},
      {"padded nil-UUID text", IsEmpty(" " + nilText), false},
      {"literal", IsEmpty("lit"), false},
      {"null char pointer", IsEmpty(static_cast<const char*>(nullptr)), true},
      {"string_view", IsEmpty(std::string_view("")), true},
      {"empty vector", IsEmpty(std::vector<int>{}), true},
      {"vector of zero", IsEmpty(std::vector<int>{0}), false},
      {"empty map", IsEmpty(std::map<std::string, int>{}), true},
      {"map", IsEmpty(std::map<std::string, int>{{"a", 0}}), false},
      {"empty array", IsEmpty(std::array<int, 0>{}), true},
      {"array", IsEmpty(std::array<int, 2>{}), false},
      {"absent optional", IsEmpty(std::optional<int>{}), true},
      {"optional 0", IsEmpty(std::optional<int>{0}), true},
      {"optional 3", IsEmpty(std::optional<int>{3}), false},
      {"optional empty text", IsEmpty(std::optional<std::string>{""}), true},
      {"null pointer", IsEmpty(static_cast<const std::string*>(nullptr)), true},
      {"pointer to blank", IsEmpty(&blank), true},
      {"pointer to text", IsEmpty(&text), false},
      {"unique_ptr to false", IsEmpty(std::make_unique<bool>(false)), false},
      {"shared_ptr null", IsEmpty(std::shared_ptr<int>()), true},
      {"variant holding empty text", IsEmpty(std::variant<int, std::string>{std::string()}), true},
      {"variant holding 1", IsEmpty(std::variant<int, std::string>{1}), false},
      {"nil UUID", IsEmpty(UUID()), true},
      {"new UUID", IsEmpty(NewUUID()), false},
      {"zero Currency", IsEmpty(Currency()), true},
      {"Currency 0.004", IsEmpty(Currency(0.004)), true},
      {"Currency 0.01", IsEmpty(Currency(0.01)), false},
      {"CurrencyDE 0", IsEmpty(CurrencyDE()), true},
      {"zero Time", IsEmpty(Time()), true},
      {"epoch", IsEmpty(*ParseTime("1970-01-01T00:00:00Z")), true},
      {"epoch + 0.9 ms", IsEmpty(*ParseTime("1970-01-01T00:00:00.0009Z")), true},
      {"epoch + 1 ms", IsEmpty(*ParseTime("1970-01-01T00:00:00.001Z")), false},
      {"DateDE zero", IsEmpty(DateDE()), true},
      {"DateDE", IsEmpty(*ParseDateDE("04.08.2024")), false},
      {"Bool10 false", IsEmpty(Bool10(false)), true},
      {"Bool10 true", IsEmpty(Bool10(true)), false},
      {"BoolJN false", IsEmpty(BoolJN(false)), true},
      {"empty Iban", IsEmpty(Iban()), true},
      {"Iban", IsEmpty(*NewIbanFromString("DE89370400440532013000")), false},
      {"blank Base64", IsEmpty(Base64(" ")), true},
      {"never-set ByteArray", IsEmpty(ByteArray()), true},
      {"empty Challenge", IsEmpty(Challenge(std::string())), true},
      {"Challenge", IsEmpty(Challenge(std::string("\0", 1))), false},
      {"empty JsonObject", IsEmpty(JsonObject()), true},
      {"JsonObject", IsEmpty(JsonObject(nlohmann::json{{"a", nullptr}})), false},
      {"optional Time absent", IsEmpty(std::optional<Time>()), true},
      {"optional UUID present", IsEmpty(std::optional<UUID>(NewUUID())), false},
      {"record of empties", IsEmpty(Pair{" ", 0}), true},
      {"record with one value", IsEmpty(Pair{"", 1}), false},
      {"optional record", IsEmpty(std::optional<Pair>(Pair{})), true},
  };
  // Each IsEmpty call ran while the table was built, so a wrong result is reported here under its
  // case name.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

}  // namespace
}  // namespace dz::core
