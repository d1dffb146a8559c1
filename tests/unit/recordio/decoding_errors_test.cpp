// The texts of decoding errors for values of another kind than a record takes and for keys of no
// member, through the JSON reader, the list decoder and the YAML reader: what was found, where, and
// what was expected.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/types/time.h"
#include "core/types/uuid.h"
#include "reader_records.h"
#include "recordio/json_reader.h"
#include "recordio/yaml_reader.h"

namespace dz::recordio {
namespace decodingtest {

// A record shaped like the platform's partners.
struct Partner {
  std::string CompanyName;
  // Being a whole number, Capacity leads to "the whole number member capacity" in the expected
  // texts.
  std::optional<std::int64_t> Capacity;
  // Since is a core::Time, which the expected texts call "the point in time member since".
  std::optional<core::Time> Since;
  // An element of Owners that is not a UUID is reported as "an identifier in member owners".
  List<core::UUID> Owners;
  // A map value that is not a number is reported as "a whole number in member limits".
  std::map<std::string, std::int64_t> Limits;
};
// The expected texts call this record "a partner", and the JSON and YAML keys named here are the
// ones the inputs use.
inline void describe(RecordBuilder<Partner>& b) {
  b.field<&Partner::CompanyName>(R"(json:"companyName" yaml:"companyName")")
      .field<&Partner::Capacity>(R"(json:"capacity" yaml:"capacity")")
      .field<&Partner::Since>(R"(json:"since" yaml:"since")")
      .field<&Partner::Owners>(R"(json:"owners" yaml:"owners")")
      .field<&Partner::Limits>(R"(json:"limits" yaml:"limits")");
}

}  // namespace decodingtest

namespace {

using decodingtest::Partner;
using readertest::Customer;

// The text of the error of reading `input` as JSON into a T.
template <class T>
std::string JsonError(std::string_view input) {
  const auto read = FromJSON<T>(input);
  // On success it returns "no error", so an input that wrongly decodes shows up as a text mismatch
  // instead of reading error() from a success.
  return read ? "no error" : read.error().Text();
}

// The text of the error of reading `input` as YAML into a T.
template <class T>
std::string YamlError(std::string_view input) {
  const auto read = FromYAML<T>(input);
  return read ? "no error" : read.error().Text();
}

// The text of the error of decoding `input`, handed over a byte at a time, into a list of partners.
std::string DecoderError(std::string_view input) {
  std::vector<Partner> list;
  // The decoder appends into list through the MutableView, using default read options.
  JSONListDecoder decoder(MutableView(list), JSONReadOptions{});
  // One byte per Take makes the decoder meet every split point, including inside literals such as
  // -1e400. The loop stops at the first false, so nothing more is fed after a failure.
  for (const char c : input) {
    if (!decoder.Take(std::string_view(&c, 1))) break;
  }
  // Finish is called even after an early stop, and the outcome it returns carries any error.
  const core::Status outcome = decoder.Finish();
  return outcome ? "no error" : outcome.error().Text();
}

struct Case {
  std::string name;
  std::string got;
  std::string want;
};

// Each text reads "<what was found> where <what was expected> was expected". A found number keeps
// its literal ("2.0", "1e400"), and narrow integers name their range, as in -2147483648 to
// 2147483647 for small. Members inside records use dotted paths such as items.qty, while list
// elements and map values use "in member". Numbers out of range or not valid JSON get texts of
// their own. YAML findings carry "yaml: unmarshal errors:" and the line, except in the two value
// type cases.
TEST(DecodingErrors, SayWhatWasFoundWhereAndWhatWasExpected) {
  const std::vector<Case> cases = {
      {"text for a whole number of a listed record",
       JsonError<std::vector<Partner>>(R"([{"companyName":"Typ GmbH","capacity":"viel"}])"),
       "a text where the whole number member capacity of a partner was expected"},
      {"object for a list", JsonError<std::vector<Partner>>(R"({"companyName":"Typ GmbH"})"),
       "an object where a list of partners was expected"},
      {"list for a record", JsonError<Partner>("[]"), "a list where a partner was expected"},
      {"number keeps its literal", JsonError<Customer>(R"({"count":1.5})"),
       "the number 1.5 where the whole number member count of a customer was expected"},
      {"a float keeps its point", JsonError<Customer>(R"({"count":2.0})"),
       "the number 2.0 where the whole number member count of a customer was expected"},
      {"narrow integer names its range", JsonError<Customer>(R"({"small":3000000000})"),
       "the number 3000000000 where the whole number from -2147483648 to 2147483647 member small of a customer "
       "was expected"},
      {"unsigned integer names its range", JsonError<Customer>(R"({"unsigned":-1})"),
       "the number -1 where the whole number from 0 to 4294967295 member unsigned of a customer was expected"},
      {"a key in other letter case is named as written", JsonError<Customer>(R"({"COUNT":"12"})"),
       "a text where the whole number member COUNT of a customer was expected"},
      {"member of an embedded part", JsonError<Customer>(R"({"email":1})"),
       "the number 1 where the text member email of a customer was expected"},
      {"member of a listed record", JsonError<Customer>(R"({"items":[{"name":"pen"},{"qty":true}]})"),
       "true or false where the whole number member items.qty of a customer was expected"},
      {"member of a referenced record", JsonError<Customer>(R"({"parent":{"count":"x"}})"),
       "a text where the whole number member parent.count of a customer was expected"},
      {"text for a referenced record", JsonError<Customer>(R"({"parent":"x"})"),
       "a text where the customer member parent of a customer was expected"},
      {"text for a list of records", JsonError<Customer>(R"({"items":"x"})"),
       "a text where the list of items member items of a customer was expected"},
      {"element of a list of texts", JsonError<Customer>(R"({"tags":["x",1]})"),
       "the number 1 where a text in member tags of a customer was expected"},
      {"value of an object of whole numbers", JsonError<Partner>(R"({"limits":{"a":1,"b":"x"}})"),
       "a text where a whole number in member limits of a partner was expected"},
      {"value type member", JsonError<Partner>(R"({"since":true})"),
       "true or false where the point in time member since of a partner was expected"},
      {"value type member, article before a vowel", JsonError<Customer>(R"({"iban":5})"),
       "the number 5 where the IBAN member iban of a customer was expected"},
      {"element of a list of value types", JsonError<Partner>(R"({"owners":[7]})"),
       "the number 7 where an identifier in member owners of a partner was expected"},
      {"value type outside records", JsonError<std::vector<core::UUID>>("[true]"),
       "true or false where an identifier was expected"},
      {"list of whole numbers", JsonError<std::vector<std::int64_t>>("{}"),
       "an object where a list of whole numbers was expected"},
      {"key of no member", JsonError<std::vector<Partner>>(R"([{"companyName":"a","capacty":1}])"),
       R"(a partner has no member "capacty")"},
      {"key of no member of a listed record", JsonError<Customer>(R"({"items":[{"qtty":1}]})"),
       R"(an item has no member "qtty")"},
      {"number beyond the parser's range for a whole number",
       JsonError<std::vector<Partner>>(R"([{"companyName":"a","capacity":1e400}])"),
       R"("1e400" is out of range for the whole number member capacity of a partner)"},
      {"whole number beyond 64 bits for a text", JsonError<Customer>(R"({"email":123456789012345678901234})"),
       "the number 123456789012345678901234 where the text member email of a customer was expected"},
      {"number beyond the parser's range for a value type", JsonError<Customer>(R"({"amount":1e400})"),
       R"(cannot parse currency string: "1e400")"},
      {"literal that is no JSON number", JsonError<Customer>(R"({"count":01})"), R"("01" does not read as a number)"},
      {"list decoder, number beyond the parser's range", DecoderError(R"([{"companyName":"a"},{"capacity":-1e400}])"),
       R"("-1e400" is out of range for the whole number member capacity of a partner)"},
      {"list decoder", DecoderError(R"([{"companyName":"a"},{"capacity":"viel"}])"),
       "a text where the whole number member capacity of a partner was expected"},
      {"list decoder, object for a list", DecoderError(R"({"companyName":"a"})"),
       "an object where a list of partners was expected"},
      {"yaml findings name the line", YamlError<std::vector<Partner>>("- companyName: a\n  capacity: viel\n"),
       "yaml: unmarshal errors:\n  line 2: a text where the whole number member capacity of a partner was expected"},
      {"yaml nested part", YamlError<Customer>("contact:\n  email: [1]\n"),
       "yaml: unmarshal errors:\n  line 2: a list where the text member contact.email of a customer was expected"},
      {"yaml key of no member", YamlError<Partner>("companyName: a\ncapacty: 1\n"),
       "yaml: unmarshal errors:\n  line 2: a partner has no member \"capacty\""},
      {"yaml value type member", YamlError<Partner>("since:\n  a: 1\n"),
       "a mapping where the point in time member since of a partner was expected"},
      {"yaml element of a list of value types", YamlError<Partner>("owners: [[1]]\n"),
       "a list where an identifier in member owners of a partner was expected"},
  };
  // The texts in got were all produced while the table was built, so every decode has run before
  // the first comparison.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

}  // namespace
}  // namespace dz::recordio
