// Records written by the writers read back the same, and damaged input of every format gives an
// error (or, for the forgiving CSV reader, a result) but never a crash.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "reader_records.h"
#include "recordio/csv_reader.h"
#include "recordio/csv_writer.h"
#include "recordio/json_reader.h"
#include "recordio/xlsx_reader.h"
#include "recordio/xlsx_writer.h"
#include "recordio/xml_reader.h"
#include "recordio/xml_writer.h"
#include "recordio/yaml_reader.h"
#include "recordio/yaml_writer.h"

namespace dz::recordio {
namespace {

using readertest::AsJSON;
using readertest::Customer;
using Customers = std::vector<Customer>;

Customers TableCustomers() {
  Customers list;
  for (int n = 0; n < 5; ++n) list.push_back(readertest::TableCustomer(n));
  list[2].Tags.SetEmpty();
  list[3].contact.Email.reset();
  list[3].Verified.reset();
  list[3].Created.reset();
  return list;
}

Customers KeyedCustomers() {
  Customers list = TableCustomers();
  list.push_back(readertest::FullCustomer());
  return list;
}

TEST(RoundTripTest, JSON) {
  const Customers list = KeyedCustomers();
  const auto back = FromJSON<Customers>(ToJSON(list).value());
  ASSERT_TRUE(back.has_value()) << back.error().Text();
  EXPECT_EQ(AsJSON(*back), AsJSON(list));
}

TEST(RoundTripTest, YAML) {
  const Customers list = KeyedCustomers();
  const std::string yaml = ToYAML(list).value();
  const auto back = FromYAML<Customers>(yaml);
  ASSERT_TRUE(back.has_value()) << back.error().Text() << "\n" << yaml;
  // YAML writes a list that was never set like an empty one.
  Customers want = list;
  for (Customer& c : want) {
    if (c.Items.IsNull()) c.Items.SetEmpty();
  }
  EXPECT_EQ(AsJSON(*back), AsJSON(want));
}

TEST(RoundTripTest, CSV) {
  const Customers list = TableCustomers();
  const std::string csv = ToCSV(list).value();
  core::Result<Customers> back = core::Fail(core::NewError("not run"));
  const std::string warnings = testing::CaptureStderr([&] { back = FromCSV<Customers>(csv); });
  ASSERT_TRUE(back.has_value()) << back.error().Text() << "\n" << csv;
  EXPECT_EQ(warnings, "");
  // An empty list of texts is written as an empty cell and reads back as no list.
  Customers want = list;
  want[2].Tags = {};
  EXPECT_EQ(AsJSON(*back), AsJSON(want));
}

TEST(RoundTripTest, XLSX) {
  const Customers list = TableCustomers();
  core::Result<Customers> back = core::Fail(core::NewError("not run"));
  const std::string warnings = testing::CaptureStderr([&] { back = FromXLSX<Customers>(ToXLSX(list).value()); });
  ASSERT_TRUE(back.has_value()) << back.error().Text();
  EXPECT_EQ(warnings, "");
  Customers want = list;
  want[2].Tags = {};
  EXPECT_EQ(AsJSON(*back), AsJSON(want));
}

TEST(RoundTripTest, XLSXControlCharactersAndEscapeLookalikes) {
  // The workbook holds control characters as _xHHHH_ escapes; a literal text that looks like an
  // escape is itself escaped by the writer. Both must read back as written.
  Customers list = TableCustomers();
  list[0].Name = "a\r\nb\x01c";
  list[1].Name = "_x0041_ and _x";
  core::Result<Customers> back = core::Fail(core::NewError("not run"));
  testing::CaptureStderr([&] { back = FromXLSX<Customers>(ToXLSX(list).value()); });
  ASSERT_TRUE(back.has_value()) << back.error().Text();
  EXPECT_EQ((*back)[0].Name, "a\r\nb\x01c");
  EXPECT_EQ((*back)[1].Name, "_x0041_ and _x");
}

// One format: its writer and a reader into a list of customers.
struct Format {
  const char* name;
  std::function<std::string(const Customers&)> write;
  std::function<core::Status(std::string_view)> read;
  // Whether every cut of a valid input is refused.
  bool cutsFail;
  // Whether garbage is refused.
  bool garbageFails;
};

std::vector<Format> Formats() {
  const auto into = [](auto reader) {
    return [reader](std::string_view input) {
      Customers list;
      core::Status status;
      testing::CaptureStderr([&] { status = reader(MutableView(list), input); });
      return status;
    };
  };
  return {
      Format{"JSON", [](const Customers& l) { return ToJSON(l).value(); },
             into([](MutView t, std::string_view in) { return ReadJSONInto(t, in); }), true, true},
      Format{"YAML", [](const Customers& l) { return ToYAML(l).value(); },
             into([](MutView t, std::string_view in) { return ReadYAMLInto(t, in); }), false, true},
      Format{"XML", [](const Customers& l) { return ToXML(l).value(); },
             into([](MutView t, std::string_view in) { return ReadXMLInto(t, in); }), false, true},
      Format{"CSV", [](const Customers& l) { return ToCSV(l).value(); },
             into([](MutView t, std::string_view in) { return ReadCSVInto(t, in, {}); }), false, false},
      Format{"XLSX", [](const Customers& l) { return ToXLSX(l).value(); },
             into([](MutView t, std::string_view in) { return ReadXLSXInto(t, in, {}); }), true, true},
  };
}

TEST(DamagedInputTest, CutsAndGarbageNeverCrash) {
  std::mt19937 random(20240804);
  for (const Format& format : Formats()) {
    const std::string valid = format.write(KeyedCustomers());
    ASSERT_TRUE(format.read(valid).has_value()) << format.name;
    const std::size_t step = std::max<std::size_t>(1, valid.size() / 97);
    for (std::size_t cut = 1; cut < valid.size(); cut += step) {
      const auto status = format.read(std::string_view(valid).substr(0, cut));
      if (format.cutsFail) {
        EXPECT_FALSE(status.has_value()) << format.name << " cut at " << cut;
      }
    }
    for (int round = 0; round < 20; ++round) {
      std::string garbage(1 + random() % 400, '\0');
      for (char& c : garbage) c = static_cast<char>(random() % 256);
      if (round % 2 == 1) garbage = valid.substr(0, valid.size() / 2) + garbage;
      const auto status = format.read(garbage);
      if (format.garbageFails) {
        EXPECT_FALSE(status.has_value()) << format.name << " garbage round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace dz::recordio
