#pragma once

// Checks that a record written as JSON, YAML or XML reads back to the same record.

#include <gtest/gtest.h>

#include <string>

#include "recordio/json_reader.h"
#include "recordio/json_writer.h"
#include "recordio/xml_reader.h"
#include "recordio/xml_writer.h"
#include "recordio/yaml_reader.h"
#include "recordio/yaml_writer.h"

namespace dz::model::testing {

// Writes `value` in JSON, YAML and (unless `xml` is false) XML, reads each text back and expects
// the same text again.
template <class T>
void ExpectRoundTrips(const T& value, bool xml = true) {
  const auto json = recordio::ToJSON(value);
  ASSERT_TRUE(json.has_value()) << json.error().Text();
  const auto fromJSON = recordio::FromJSON<T>(*json);
  ASSERT_TRUE(fromJSON.has_value()) << fromJSON.error().Text() << "\n" << *json;
  EXPECT_EQ(recordio::ToJSON(*fromJSON).value(), *json);

  const auto yaml = recordio::ToYAML(value);
  ASSERT_TRUE(yaml.has_value()) << yaml.error().Text();
  const auto fromYAML = recordio::FromYAML<T>(*yaml);
  ASSERT_TRUE(fromYAML.has_value()) << fromYAML.error().Text() << "\n" << *yaml;
  EXPECT_EQ(recordio::ToYAML(*fromYAML).value(), *yaml);

  if (!xml) return;
  const auto text = recordio::ToXML(value);
  ASSERT_TRUE(text.has_value()) << text.error().Text();
  const auto fromXML = recordio::FromXML<T>(*text);
  ASSERT_TRUE(fromXML.has_value()) << fromXML.error().Text() << "\n" << *text;
  EXPECT_EQ(recordio::ToXML(*fromXML).value(), *text);
}

}  // namespace dz::model::testing
