// Decodes a JSON list of 100,000 partner records (the shape the platform server answers a listing
// with) into records and reports the best of several runs, with the time simdjson alone needs to
// parse the same text as the floor.

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/types/uuid.h"
#include "recordio/json_reader.h"

namespace listbench {

using dz::recordio::RecordBuilder;

// A partner as the transfer record holds it: mostly optional texts.
struct Partner {
  dz::core::UUID ID;
  std::optional<std::string> REF, Notes, Color;
  std::optional<bool> AcceptMinors;
  std::optional<std::string> CompanyName, Email, Phone, Salutation, FirstName, MiddleName, LastName, AdditionalName,
      Street, City, Zip, Country, BankName, Holder, BIC;
  std::optional<std::string> IBAN, AccountNumber, BankIdentifier, CommercialRegister, DistrictCourt, GeneralManager;
  std::optional<std::int64_t> Capacity;
};
void describe(RecordBuilder<Partner>& b) {
  b.field<&Partner::ID>(R"(json:"id")")
      .field<&Partner::REF>(R"(json:"ref")")
      .field<&Partner::Notes>(R"(json:"notes")")
      .field<&Partner::Color>(R"(json:"color")")
      .field<&Partner::AcceptMinors>(R"(json:"acceptMinors")")
      .field<&Partner::CompanyName>(R"(json:"companyName")")
      .field<&Partner::Email>(R"(json:"email")")
      .field<&Partner::Phone>(R"(json:"phone")")
      .field<&Partner::Salutation>(R"(json:"salutation")")
      .field<&Partner::FirstName>(R"(json:"firstName")")
      .field<&Partner::MiddleName>(R"(json:"middleName")")
      .field<&Partner::LastName>(R"(json:"lastName")")
      .field<&Partner::AdditionalName>(R"(json:"additionalName")")
      .field<&Partner::Street>(R"(json:"street")")
      .field<&Partner::City>(R"(json:"city")")
      .field<&Partner::Zip>(R"(json:"zip")")
      .field<&Partner::Country>(R"(json:"country")")
      .field<&Partner::BankName>(R"(json:"bankName")")
      .field<&Partner::Holder>(R"(json:"holder")")
      .field<&Partner::BIC>(R"(json:"bic")")
      .field<&Partner::IBAN>(R"(json:"iban")")
      .field<&Partner::AccountNumber>(R"(json:"accountNumber")")
      .field<&Partner::BankIdentifier>(R"(json:"bankIdentifier")")
      .field<&Partner::CommercialRegister>(R"(json:"commercialRegister")")
      .field<&Partner::DistrictCourt>(R"(json:"districtCourt")")
      .field<&Partner::GeneralManager>(R"(json:"generalManager")")
      .field<&Partner::Capacity>("");
}

std::string Listing(std::size_t n) {
  std::string s = "[";
  for (std::size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    if (i > 0) s += ',';
    s += R"({"id":")" + dz::core::NewUUID().String() + R"(","ref":"P-)" + k + R"(","companyName":"Firma )" + k +
         R"( GmbH & Co. KG","email":"info)" + k + R"(@example.com","phone":"+49 30 )" + k +
         R"(","firstName":"Anna","lastName":"Muster)" + k + R"(","street":"Hauptstraße )" + k +
         R"(","city":"Berlin","zip":"10115","country":"DE","bankName":"Testbank","iban":"DE89370400440532013000",)" +
         R"("generalManager":"Max Mustermann","Capacity":)" + std::to_string(i % 50) + "}";
  }
  return s + "]";
}

template <class F>
double Best(int runs, F&& f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace listbench

int main() {
  const std::string text = listbench::Listing(100000);
  const double floor = listbench::Best(5, [&] {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(text).get(root) != simdjson::SUCCESS) std::abort();
  });
  std::size_t count = 0;
  const double decode = listbench::Best(5, [&] {
    auto records = dz::recordio::FromJSON<std::vector<listbench::Partner>>(text);
    if (!records) std::abort();
    count = records->size();
  });
  std::printf("JSON list decode: %zu records, %.1f MB: %.3f s; simdjson parse alone %.3f s (ratio %.1f)\n", count,
              static_cast<double>(text.size()) / 1e6, decode, floor, decode / floor);
  return 0;
}
