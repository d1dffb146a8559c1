/*
 * Tests the wording of errors for a decoded value of the wrong kind. JsonTypeError and
 * YamlTypeError describe what the token holds. When the token carries a ValuePlace, they let that
 * place phrase the expected kind; otherwise the bare kind with its article is used. Member phrases
 * it as a member of a record, and the other helpers word unknown members, unreadable text and
 * out-of-range numbers.
 */
#include "core/types/mismatch_text.h"

#include <gtest/gtest.h>

#include "tokens.h"

namespace dz::core {
namespace {

using namespace test_tokens;

// A place that knows the member of a record it stands for.
class Member final : public ValuePlace {
 public:
  // Holds views of key and record, not copies, so the strings must outlive the Member; here they
  // are literals.
  Member(std::string_view key, std::string_view record, bool inElement = false)
      : key_(key), record_(record), inElement_(inElement) {}
  // With inElement set, the phrase names something inside the member ("a text in member tags")
  // rather than the member itself.
  std::string Expected(std::string_view kind) const override { return MemberExpected(kind, key_, record_, inElement_); }

 private:
  std::string_view key_;
  std::string_view record_;
  bool inElement_;
};

// A decoding error of a value of the wrong kind and the text it must have.
struct Case {
  std::string name;
  Error error;
  std::string want;
};

TEST(MismatchText, SaysWhatWasFoundWhereAndWhatWasExpected) {
  const nlohmann::json list = nlohmann::json::array();
  const nlohmann::json object = nlohmann::json::object();
  const Member capacity("capacity", "partner");
  const Member address("address", "account");
  const Member tags("tags", "partner", true);
  // Attaches a place to a copy of the token; only a pointer is stored, so the place must stay
  // alive while the token is used.
  const auto at = [](JsonToken token, const ValuePlace& place) {
    token.place = &place;
    return token;
  };
  const auto atYaml = [](YamlToken token, const ValuePlace& place) {
    token.place = &place;
    return token;
  };
  // "An" is used before a vowel, as in an IBAN, an account or an amount. A quoted YAML scalar
  // counts as text even when it holds digits, while plain scalars are sorted into numbers and
  // truth words. Long numbers are cut to 40 characters and unknown keys to 200, each followed by
  // an ellipsis.
  const std::vector<Case> cases = {
      {"text for a member", JsonTypeError(at(JsonString("viel"), capacity), "whole number"),
       "a text where the whole number member capacity of a partner was expected"},
      {"number with its literal", JsonTypeError(JsonNumber("1.5"), "point in time"),
       "the number 1.5 where a point in time was expected"},
      {"truth value", JsonTypeError(JsonBool(true), "identifier"), "true or false where an identifier was expected"},
      {"object, article before a vowel", JsonTypeError(at(JsonTree(object), address), "IBAN"),
       "an object where the IBAN member address of an account was expected"},
      {"list for an element", JsonTypeError(at(JsonTree(list), tags), "text"),
       "a list where a text in member tags of a partner was expected"},
      {"truth value expected", JsonTypeError(JsonTree(list), std::string(kTrueOrFalse)),
       "a list where true or false was expected"},
      {"yaml mapping", YamlTypeError(atYaml(YamlTree(object), capacity), "whole number"),
       "a mapping where the whole number member capacity of a partner was expected"},
      {"yaml sequence", YamlTypeError(YamlTree(list), "date"), "a list where a date was expected"},
      {"yaml plain number", YamlTypeError(YamlPlain("0x1F"), "text"), "the number 0x1F where a text was expected"},
      {"yaml quoted number is a text", YamlTypeError(YamlQuoted("12"), "amount"),
       "a text where an amount was expected"},
      {"yaml truth word", YamlTypeError(YamlPlain("TRUE"), "date"), "true or false where a date was expected"},
      {"yaml null", YamlTypeError(YamlNull(), "date"), "null where a date was expected"},
      {"yaml long number is cut", YamlTypeError(YamlPlain(std::string(50, '9')), "date"),
       "the number " + std::string(40, '9') + "… where a date was expected"},
      {"key of no member, cut when long", UnknownMemberError(std::string(300, 'k'), "account"),
       "an account has no member \"" + std::string(200, 'k') + "…\""},
      {"text that does not read", UnreadableTextError("viel", "whole number"),
       "\"viel\" does not read as a whole number"},
      {"number out of range", OutOfRangeError("1e400", "number"), "\"1e400\" is out of range for a number"},
      {"generic value", MismatchError(FoundJson(nlohmann::json(-2)), WithArticle("health reply")),
       "the number -2 where a health reply was expected"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.Text(), c.want) << c.name;
}

}  // namespace
}  // namespace dz::core
