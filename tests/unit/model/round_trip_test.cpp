// Every model record written as JSON reads back equal; written as YAML or XML it reads back as a
// record that writes the same document.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "recordio/json_reader.h"
#include "recordio/json_writer.h"
#include "recordio/xml_reader.h"
#include "recordio/xml_writer.h"
#include "recordio/yaml_reader.h"
#include "recordio/yaml_writer.h"
#include "samples.h"

namespace dz::model {
namespace {

using namespace testing;

// Writes `sample` in every keyed format and reads it back.
template <class T>
void ExpectRoundTrips(const T& sample) {
  const std::string name = recordio::TypeInfoOf<T>().name;
  const auto json = recordio::ToJSON(sample);
  ASSERT_TRUE(json) << name << ": " << json.error().Text();
  const auto fromJSON = recordio::FromJSON<T>(*json);
  ASSERT_TRUE(fromJSON) << name << ": " << fromJSON.error().Text();
  EXPECT_TRUE(*fromJSON == sample) << name << " JSON\n" << *json << "\n" << AsJSON(*fromJSON);

  const auto yaml = recordio::ToYAML(sample);
  ASSERT_TRUE(yaml) << name << ": " << yaml.error().Text();
  const auto fromYAML = recordio::FromYAML<T>(*yaml);
  ASSERT_TRUE(fromYAML) << name << ": " << fromYAML.error().Text() << "\n" << *yaml;
  // YAML writes a list that was never set like an empty one: what was read writes the same document.
  EXPECT_EQ(recordio::ToYAML(*fromYAML).value(), *yaml) << name;

  const auto xml = recordio::ToXML(sample);
  ASSERT_TRUE(xml) << name << ": " << xml.error().Text();
  const auto fromXML = recordio::FromXML<T>(*xml);
  ASSERT_TRUE(fromXML) << name << ": " << fromXML.error().Text() << "\n" << *xml;
  // XML has no form for an empty list: what was read writes the same document.
  EXPECT_EQ(recordio::ToXML(*fromXML).value(), *xml) << name;
}

struct RoundTripCase {
  const char* what;
  std::function<void()> check;
};

template <class T>
RoundTripCase Case(const char* what, T sample) {
  return {what, [sample] { ExpectRoundTrips(sample); }};
}

TEST(RoundTripTest, PartsAndBusinessRecords) {
  KVStore kv;
  kv.BaseModelID.ID = "key";
  kv.Value = "value";
  const RoundTripCase cases[] = {
      Case("contact", SampleContact("Name")),
      Case("address", SampleAddress()),
      Case("bank", SampleBank()),
      Case("meta", SampleMeta()),
      Case("client with a loaded partner", SampleClient()),
      Case("partner", SamplePartner()),
      Case("creditor with assignments", SampleCreditor()),
      Case("debtor with assignments", SampleDebtor()),
      Case("document", SampleDocument()),
      Case("region with its partner", SampleRegion()),
      Case("key-value entry", kv),
      Case("empty client", Client()),
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.check();
  }
}

TEST(RoundTripTest, AssignmentsAndTheirParts) {
  AssignmentService bare;
  bare.ServiceID = "svc";
  const RoundTripCase cases[] = {
      Case("assignment", SampleAssignment()),
      Case("service with field configurations", SampleService()),
      Case("assignment type", AssignmentType{BaseModelID{"t"}, "Type", 10, 0, 1, 2}),
      Case("assignment phase", AssignmentPhase{BaseModelID{"p"}, "Phase"}),
      Case("booked service without results", bare),
      Case("field configuration", *SampleService().FieldConfig[0]),
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.check();
  }
}

TEST(RoundTripTest, StatesAndHistory) {
  const RoundTripCase cases[] = {
      Case("state entry", AssignmentState{"confirmed", "Bestätigt"}),
      Case("state part", SampleStateInfo()),
      Case("history entry", SampleHistoryEntry()),
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.check();
  }
}

}  // namespace
}  // namespace dz::model
