// Reads 100,000 records from JSON, CSV, XLSX and YAML (and, for comparison, XML) and reports
// the time each reader takes, its ratio to the JSON reader's time and its speed. The input of each
// format is written once by the record writers before the clock starts; the records read back are
// checked against the ones written.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/fmt.h"
#include "core/types/boolean.h"
#include "core/types/currency.h"
#include "core/types/time.h"
#include "core/types/uuid.h"
#include "recordio/csv_reader.h"
#include "recordio/csv_writer.h"
#include "recordio/json_reader.h"
#include "recordio/json_writer.h"
#include "recordio/xlsx_reader.h"
#include "recordio/xlsx_writer.h"
#include "recordio/xml_reader.h"
#include "recordio/xml_writer.h"
#include "recordio/yaml_reader.h"
#include "recordio/yaml_writer.h"

namespace readbench {

using dz::recordio::List;
using dz::recordio::RecordBuilder;

// The key and bookkeeping part of an imported record.
struct Head {
  dz::core::UUID ID;
  std::optional<std::string> REF;
  std::optional<dz::core::Time> Created;
};
void describe(RecordBuilder<Head>& b) {
  b.field<&Head::ID>(R"(json:"id" yaml:"id" csv:"id")")
      .field<&Head::REF>(R"(json:"ref" yaml:"ref" csv:"ref")")
      .field<&Head::Created>(R"(json:"created" yaml:"created" csv:"created")");
}

// A partner row as users import it: texts, numbers, booleans, amounts and a list.
struct Partner {
  Head head;
  std::string CompanyName;
  std::string Street;
  std::string Zip;
  std::string City;
  std::string Email;
  std::string Phone;
  std::optional<std::string> TaxID;
  std::optional<std::string> BankName;
  std::int64_t Capacity = 0;
  double Rating = 0;
  bool AcceptMinors = false;
  std::optional<bool> Verified;
  dz::core::Bool10 Active;
  dz::core::Currency MinimumFee;
  std::optional<dz::core::Currency> MaximumFee;
  List<std::string> Regions;
  std::optional<std::string> Notes;
};
void describe(RecordBuilder<Partner>& b) {
  b.part<&Partner::head>(R"(json:",inline" yaml:",inline")")
      .field<&Partner::CompanyName>(R"(json:"companyName" yaml:"companyName" csv:"CompanyName")")
      .field<&Partner::Street>(R"(json:"street" yaml:"street" csv:"Street")")
      .field<&Partner::Zip>(R"(json:"zip" yaml:"zip" csv:"Zip")")
      .field<&Partner::City>(R"(json:"city" yaml:"city" csv:"City")")
      .field<&Partner::Email>(R"(json:"email" yaml:"email" csv:"Email")")
      .field<&Partner::Phone>(R"(json:"phone" yaml:"phone" csv:"Phone")")
      .field<&Partner::TaxID>(R"(json:"taxId" yaml:"taxId" csv:"TaxID")")
      .field<&Partner::BankName>(R"(json:"bankName" yaml:"bankName" csv:"BankName")")
      .field<&Partner::Capacity>(R"(json:"capacity" yaml:"capacity" csv:"Capacity")")
      .field<&Partner::Rating>(R"(json:"rating" yaml:"rating" csv:"Rating")")
      .field<&Partner::AcceptMinors>(R"(json:"acceptMinors" yaml:"acceptMinors" csv:"AcceptMinors")")
      .field<&Partner::Verified>(R"(json:"verified" yaml:"verified" csv:"Verified")")
      .field<&Partner::Active>(R"(json:"active" yaml:"active" csv:"Active")")
      .field<&Partner::MinimumFee>(R"(json:"minimumFee" yaml:"minimumFee" csv:"MinimumFee")")
      .field<&Partner::MaximumFee>(R"(json:"maximumFee" yaml:"maximumFee" csv:"MaximumFee")")
      .field<&Partner::Regions>(R"(json:"regions" yaml:"regions" csv:"Regions")")
      .field<&Partner::Notes>(R"(json:"notes" yaml:"notes" csv:"Notes")");
}

std::vector<Partner> MakePartners(std::size_t n) {
  std::vector<Partner> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    Partner p;
    p.head.ID = dz::core::NewUUID();
    p.head.REF = "P-" + k;
    p.head.Created = dz::core::NewTime(1700000000000 + static_cast<std::int64_t>(i) * 1000);
    p.CompanyName = "Inkasso " + k + " GmbH & Co. KG";
    p.Street = "Hauptstraße " + k;
    p.Zip = "50667";
    p.City = i % 3 ? "Köln" : "Berlin";
    p.Email = "partner" + k + "@example.org";
    p.Phone = "+49 221 " + k;
    p.TaxID = "DE" + k;
    p.BankName = "Sparkasse";
    p.Capacity = static_cast<std::int64_t>(i % 500);
    p.Rating = static_cast<double>(i % 50) / 4;
    p.AcceptMinors = i % 2 == 0;
    p.Verified = i % 3 == 0;
    p.Active = dz::core::Bool10(i % 5 != 0);
    p.MinimumFee = dz::core::Currency(25 + static_cast<double>(i % 100) / 100);
    p.MaximumFee = dz::core::Currency(2500);
    p.Regions = {"NRW", i % 2 ? "Bayern" : "Hessen"};
    p.Notes = i % 10 ? "keine" : "Zahlung; \"dringend\"";
    out.push_back(std::move(p));
  }
  return out;
}

struct Format {
  std::string name;
  std::function<dz::core::Result<std::string>(const std::vector<Partner>&)> write;
  std::function<dz::core::Result<std::vector<Partner>>(const std::string&)> read;
};

// Whether the records read back are the ones written: the count, and the identifiers, names and
// amounts of the first and the last record.
bool SameRecords(const std::vector<Partner>& read, const std::vector<Partner>& written) {
  if (read.size() != written.size()) return false;
  if (read.empty()) return true;
  const auto same = [](const Partner& a, const Partner& b) {
    return a.head.ID.Equal(b.head.ID) && a.CompanyName == b.CompanyName && a.MinimumFee == b.MinimumFee &&
           std::ranges::equal(a.Regions, b.Regions);
  };
  return same(read.front(), written.front()) && same(read.back(), written.back());
}

// Writes the input, then times the reading and prints the figures (`base`: the JSON reader's
// time, for the ratio). Gives the reading's seconds; empty when it fails or reads other records.
std::optional<double> Run(const Format& f, const std::vector<Partner>& partners, std::optional<double> base) {
  const auto input = f.write(partners);
  if (!input) {
    std::printf("%-5s  writing the input failed: %s\n", f.name.c_str(), input.error().Text().c_str());
    return std::nullopt;
  }
  const auto start = std::chrono::steady_clock::now();
  const auto read = f.read(*input);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!read || !SameRecords(*read, partners)) {
    std::printf("%-5s  reading failed: %s\n", f.name.c_str(),
                read ? "other records than were written" : read.error().Text().c_str());
    return std::nullopt;
  }
  const double mb = static_cast<double>(input->size()) / 1e6;
  if (f.name == "json") base = seconds;
  std::printf("%-5s %8zu  %7.3f s  %6s  %8.1f MB input  %7.1f MB/s\n", f.name.c_str(), read->size(), seconds,
              base && *base > 0 ? dz::core::Sprintf("%.2fx", seconds / *base).c_str() : "-", mb,
              seconds > 0 ? mb / seconds : 0.0);
  return seconds;
}

}  // namespace readbench

// With format names as arguments only those formats run. Fails only when a reader fails or reads
// other records than were written.
int main(int argc, char** argv) {
  using Partners = std::vector<readbench::Partner>;
  namespace rio = dz::recordio;
  const std::vector<readbench::Format> formats = {
      {"json", [](const Partners& p) { return rio::ToJSON(p); },
       [](const std::string& in) { return rio::FromJSON<Partners>(in); }},
      {"csv", [](const Partners& p) { return rio::ToCSV(p); },
       [](const std::string& in) { return rio::FromCSV<Partners>(in); }},
      {"xlsx", [](const Partners& p) { return rio::ToXLSX(p); },
       [](const std::string& in) { return rio::FromXLSX<Partners>(in); }},
      {"yaml", [](const Partners& p) { return rio::ToYAML(p); },
       [](const std::string& in) { return rio::FromYAML<Partners>(in); }},
      {"xml", [](const Partners& p) { return rio::ToXML(p); },
       [](const std::string& in) { return rio::FromXML<Partners>(in); }},
  };
  const Partners partners = readbench::MakePartners(100000);
  std::printf("format records     time  x json        input size       speed\n");
  bool allRead = true;
  std::optional<double> jsonSeconds;
  const std::vector<std::string> only(argv + 1, argv + argc);
  for (const auto& f : formats) {
    if (only.empty() || std::find(only.begin(), only.end(), f.name) != only.end()) {
      const auto seconds = readbench::Run(f, partners, jsonSeconds);
      if (f.name == "json") jsonSeconds = seconds;
      allRead = allRead && seconds.has_value();
    }
  }
  return allRead ? 0 : 1;
}
