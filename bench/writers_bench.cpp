// Renders 100,000 records of about 40 members in every output format and reports,
// per format, the time taken (also as a ratio to the JSON writer's) and the memory the
// rendering needed on top of the records themselves. It fails only when a writer fails. Each format runs in its own
// child process so that one format's peak memory does not hide another's.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "recordio/console.h"
#include "recordio/csv_writer.h"
#include "recordio/json_writer.h"
#include "recordio/toml_writer.h"
#include "recordio/xlsx_writer.h"
#include "recordio/xml_writer.h"
#include "recordio/yaml_writer.h"

namespace bench {

using dz::recordio::List;
using dz::recordio::RecordBuilder;

// Bookkeeping part, flattened everywhere.
struct Meta {
  // MakeCustomers never sets OwnerID, Archived or DisplayName, so every record carries these three
  // unset options into each writer.
  std::optional<dz::core::UUID> ClientID;
  std::optional<dz::core::UUID> PartnerID;
  std::optional<dz::core::UUID> OwnerID;
  std::optional<dz::core::Time> Created;
  std::optional<dz::core::Time> Modified;
  std::optional<dz::core::Time> Archived;
  std::optional<std::string> REF;
  std::optional<std::string> DisplayName;
  List<std::string> Tags;
};
// Only json, human and list keys are given here; how the whole part sits in JSON and YAML comes
// from the ",inline" tag on Customer's part<&Customer::meta>.
void describe(RecordBuilder<Meta>& b) {
  b.field<&Meta::ClientID>(R"(json:"clientId,omitempty" human:"clientId")")
      .field<&Meta::PartnerID>(R"(json:"partnerId,omitempty" human:"partnerId")")
      .field<&Meta::OwnerID>(R"(json:"ownerId,omitempty")")
      .field<&Meta::Created>(R"(json:"created")")
      .field<&Meta::Modified>(R"(json:"modified")")
      .field<&Meta::Archived>(R"(json:"archived,omitempty")")
      .field<&Meta::REF>(R"(json:"ref,omitempty" list:"ref")")
      .field<&Meta::DisplayName>(R"(json:"displayName,omitempty")")
      .field<&Meta::Tags>(R"(json:"tags,omitempty" list:"tags")");
}

// Address part, nested in YAML.
struct Address {
  // MakeCustomers sets all four members on every record, so no Address member is ever empty in
  // this benchmark.
  std::optional<std::string> Street;
  std::optional<std::string> City;
  std::optional<std::string> Zip;
  std::optional<std::string> Country;
};
void describe(RecordBuilder<Address>& b) {
  b.field<&Address::Street>(R"(json:"street" yaml:"street" csv:"street" wide:"Street")")
      .field<&Address::City>(R"(json:"city" yaml:"city" csv:"city" human:"City")")
      .field<&Address::Zip>(R"(json:"zip" yaml:"zip" csv:"zip" wide:"Zip")")
      .field<&Address::Country>(R"(json:"country" yaml:"country" csv:"Country")");
}

// A business record of about 40 members.
struct Customer {
  // The only non-optional identifier; NewUUID gives it a new value on each call, so IDs differ
  // between runs and between child processes.
  dz::core::UUID ID;
  Meta meta;
  Address address;
  std::optional<std::string> CompanyName;
  std::optional<std::string> Salutation;
  std::optional<std::string> FirstName;
  std::optional<std::string> LastName;
  std::optional<std::string> Email;
  std::optional<std::string> Phone;
  std::optional<std::string> Mobile;
  std::optional<std::string> Website;
  std::optional<dz::core::Time> BirthDate;
  std::optional<std::string> BankName;
  std::optional<std::string> BIC;
  std::optional<std::string> Holder;
  std::optional<dz::core::Currency> PrincipalClaim;
  std::optional<dz::core::Currency> Costs;
  std::optional<dz::core::Currency> TotalClaim;
  std::optional<int> Capacity;
  std::optional<bool> AcceptMinors;
  dz::core::Bool10 Active;
  double Score = 0;
  std::optional<std::string> Notes;
  std::optional<std::string> TaxID;
  std::optional<std::string> CommercialRegister;
  std::optional<std::string> GeneralManager;
};
// The three Currency members carry only csv keys (TotalClaim also a list key), and Capacity only
// csv and wide keys, so each writer's key set decides which of these members it sees.
void describe(RecordBuilder<Customer>& b) {
  b.field<&Customer::ID>(R"(json:"id" yaml:"id" csv:"id" human:"ID,shorten" list:"id" quiet:"true")")
      .part<&Customer::meta>(R"(json:",inline" yaml:",inline")")
      .part<&Customer::address>("")
      .field<&Customer::CompanyName>(
          R"(json:"companyName" yaml:"companyName" csv:"companyName" human:"Company Name" list:"companyName")")
      .field<&Customer::Salutation>(R"(json:"salutation" yaml:"salutation" csv:"salutation")")
      .field<&Customer::FirstName>(R"(json:"firstName" yaml:"firstName" csv:"firstName" human:"First Name")")
      .field<&Customer::LastName>(R"(json:"lastName" yaml:"lastName" csv:"lastName" human:"Last Name" list:"lastName")")
      .field<&Customer::Email>(R"(json:"email" yaml:"email" csv:"email" human:"E-Mail" list:"email")")
      .field<&Customer::Phone>(R"(json:"phone" yaml:"phone" csv:"phone" human:"Phone")")
      .field<&Customer::Mobile>(R"(json:"mobile" yaml:"mobile" csv:"mobile")")
      .field<&Customer::Website>(R"(json:"website" yaml:"website" csv:"website")")
      .field<&Customer::BirthDate>(R"(json:"birthDate" yaml:"birthDate" csv:"birthDate")")
      .field<&Customer::BankName>(R"(json:"bankName" yaml:"bankName" csv:"bankName")")
      .field<&Customer::BIC>(R"(json:"bic" yaml:"bic" csv:"bic")")
      .field<&Customer::Holder>(R"(json:"holder" yaml:"holder" csv:"holder")")
      .field<&Customer::PrincipalClaim>(R"(csv:"principalClaim")")
      .field<&Customer::Costs>(R"(csv:"costs")")
      .field<&Customer::TotalClaim>(R"(csv:"totalClaim" list:"total")")
      .field<&Customer::Capacity>(R"(csv:"capacity" wide:"Capacity")")
      .field<&Customer::AcceptMinors>(R"(json:"acceptMinors" csv:"acceptMinors")")
      .field<&Customer::Active>(R"(json:"active" csv:"active" human:"Active")")
      .field<&Customer::Score>(R"(json:"score" csv:"score")")
      .field<&Customer::Notes>(R"(json:"notes" yaml:"notes" csv:"notes")")
      .field<&Customer::TaxID>(R"(json:"taxId" yaml:"taxId" csv:"TaxID" human:"Tax ID")")
      .field<&Customer::CommercialRegister>(R"(json:"commercialRegister" csv:"commercialRegister")")
      .field<&Customer::GeneralManager>(R"(json:"generalManager" csv:"generalManager")");
}

// Builds `n` records whose values all follow from the index `i`, except the four UUIDs. For
// example, i = 4 gives City "Köln" (4 % 3 is 1), the tag "silver" (4 is even), AcceptMinors true
// and Active true (4 % 5 is 1).
std::vector<Customer> MakeCustomers(std::size_t n) {
  std::vector<Customer> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    Customer c;
    const std::string k = std::to_string(i);
    c.ID = dz::core::NewUUID();
    c.meta.ClientID = dz::core::NewUUID();
    c.meta.PartnerID = dz::core::NewUUID();
    // Both stamps step by 1000 per record, and each record's Modified lies 500,000 units after its
    // Created.
    c.meta.Created = dz::core::NewTime(1700000000000 + static_cast<std::int64_t>(i) * 1000);
    c.meta.Modified = dz::core::NewTime(1700000500000 + static_cast<std::int64_t>(i) * 1000);
    c.meta.REF = "REF-" + k;
    c.meta.Tags = {"customer", i % 2 ? "gold" : "silver"};
    c.address.Street = "Hauptstraße " + k;
    c.address.City = i % 3 ? "Köln" : "Berlin";
    c.address.Zip = "50667";
    c.address.Country = "DE";
    c.CompanyName = "Firma " + k + " GmbH & Co. KG";
    c.Salutation = "Herr";
    c.FirstName = "Max";
    c.LastName = "Mustermann-" + k;
    c.Email = "max" + k + "@example.org";
    c.Phone = "+49 221 " + k;
    c.Mobile = "+49 170 " + k;
    c.Website = "https://example.org/" + k;
    // Steps by 86,400,000 per record; for the last of 100,000 records (i = 99,999) this is
    // 8,955,446,400,000, well inside std::int64_t.
    c.BirthDate = dz::core::NewTime(315532800000 + static_cast<std::int64_t>(i) * 86400000);
    c.BankName = "Sparkasse";
    c.BIC = "COLSDE33XXX";
    c.Holder = "Max Mustermann";
    // TotalClaim always equals PrincipalClaim plus Costs: for i = 250 that is 1002.5 + 42.5 =
    // 1045.
    c.PrincipalClaim = dz::core::Currency(1000 + static_cast<double>(i) / 100);
    c.Costs = dz::core::Currency(42.5);
    c.TotalClaim = dz::core::Currency(1042.5 + static_cast<double>(i) / 100);
    c.Capacity = static_cast<int>(i % 50);
    c.AcceptMinors = i % 2 == 0;
    // False exactly when `i` is a multiple of 5, so one record in five is inactive.
    c.Active = dz::core::Bool10(i % 5 != 0);
    c.Score = static_cast<double>(i) / 7;
    // Records with `i` a multiple of 10 get a note with a semicolon and double quotes; all others
    // get "keine".
    c.Notes = i % 10 ? "keine" : "Zahlung; \"dringend\"";
    c.TaxID = "DE" + k;
    c.CommercialRegister = "HRB " + k;
    c.GeneralManager = "Erika Musterfrau";
    out.push_back(std::move(c));
  }
  return out;
}

// ru_maxrss is a high-water mark that never falls (in kilobytes on Linux), so a later value minus
// an earlier one is how far the peak rose in between, not the memory in use at the end.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// `name` is matched against the command-line arguments; `render` turns the records into the output
// bytes.
struct Format {
  std::string name;
  std::function<dz::core::Result<std::string>(const std::vector<Customer>&)> render;
};

// What a child reports of its rendering.
struct Figures {
  // The child fills this struct and sends its raw bytes through the pipe, which works because
  // parent and child are the same program and the struct holds only doubles.
  double seconds = 0;
  double outputMB = 0;
  // Rise of the peak resident size while rendering, in MiB (kilobytes / 1024).
  double extraMB = 0;
};

// Renders `records` records in a child process and hands its figures back through a pipe; empty
// when the rendering failed or gave no output (the child says why).
std::optional<Figures> RunInChild(const Format& f, std::size_t records) {
  // Flushes before forking so text still buffered in stdout is not copied into the child and
  // printed twice.
  std::fflush(stdout);
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t pid = fork();
  // Child branch: it builds, renders, measures and leaves with _exit, so it never returns into the
  // parent's loop.
  if (pid == 0) {
    close(fds[0]);
    // The records are built before `before` is taken, so their memory is part of the baseline and
    // `extraMB` counts only the rendering.
    const std::vector<Customer> customers = MakeCustomers(records);
    const long before = PeakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    const auto bytes = f.render(customers);
    Figures got;
    got.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Taken while the rendered bytes are still alive, so the output buffer itself counts toward
    // the extra memory.
    got.extraMB = static_cast<double>(PeakKilobytes() - before) / 1024;
    if (!bytes || bytes->empty()) {
      std::printf("%-6s %8zu  failed: %s\n", f.name.c_str(), records,
                  bytes ? "no output" : bytes.error().Text().c_str());
      std::fflush(stdout);
      // Exit code 2 makes the parent's WEXITSTATUS check fail, so the format counts as not
      // rendered; stdout was flushed just before because _exit does not flush it.
      _exit(2);
    }
    got.outputMB = static_cast<double>(bytes->size()) / 1e6;
    // A short or failed write exits with 3, which the parent also treats as failure.
    const bool sent = write(fds[1], &got, sizeof got) == static_cast<ssize_t>(sizeof got);
    _exit(sent ? 0 : 3);
  }
  // The parent closes its write end so that `read` sees end of file, and returns fewer bytes
  // instead of blocking, if the child exits without writing.
  close(fds[1]);
  Figures got;
  // When fork failed (`pid` < 0) nothing is read and `received` stays false, so the call gives an
  // empty result without waiting.
  const bool received = pid > 0 && read(fds[0], &got, sizeof got) == static_cast<ssize_t>(sizeof got);
  close(fds[0]);
  int status = 0;
  // Reaps the child so it does not linger as a zombie, and fetches its exit status.
  if (pid > 0) waitpid(pid, &status, 0);
  // Figures count only when the whole struct arrived and the child exited normally with code 0.
  if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return got;
}

// Prints one format's figures; `base` is the JSON writer's time, for the ratio.
void Report(const std::string& name, std::size_t records, const Figures& got, std::optional<double> base) {
  // The Sprintf temporary lives until the end of this full expression, so its c_str() stays valid
  // throughout the printf call; with no base or a zero base the ratio column shows "-".
  std::printf("%-6s %8zu  %7.3f s  %6s  %9.1f MB output  %8.1f MB extra peak memory\n", name.c_str(), records,
              got.seconds, base && *base > 0 ? dz::core::Sprintf("%.2fx", got.seconds / *base).c_str() : "-",
              got.outputMB, got.extraMB);
}

}  // namespace bench

// With format names as arguments only those formats run. Prints each format's time, its ratio to
// the JSON writer's time, the output size and the memory beyond the records; fails only when a
// writer fails.
int main(int argc, char** argv) {
  using dz::recordio::View;
  // "xlsx" must stay last: the row-count runs below take it as formats.back().
  const std::vector<bench::Format> formats = {
      {"json", [](const auto& c) { return dz::recordio::ToJSON(c); }},
      {"jsonp", [](const auto& c) { return dz::recordio::ToIndentedJSON(View(c)); }},
      {"csv", [](const auto& c) { return dz::recordio::ToCSV(c); }},
      {"yaml", [](const auto& c) { return dz::recordio::ToYAML(c); }},
      {"xml", [](const auto& c) { return dz::recordio::ToXML(c); }},
      {"toml", [](const auto& c) { return dz::recordio::ToTOML(c); }},
      {"list", [](const auto& c) { return dz::recordio::ToTagged(View(c), {"list"}, true); }},
      {"xlsx", [](const auto& c) { return dz::recordio::ToXLSX(c); }},
  };
  std::printf("format  records      time  x json          output size           memory beyond the records\n");
  bool allRendered = true;
  // Set only once the json format has run; as json comes first, later formats get a ratio, and
  // when json is filtered out every ratio shows "-".
  std::optional<double> jsonSeconds;
  const std::vector<std::string> only(argv + 1, argv + argc);
  // With no arguments every format is wanted; otherwise only the names given exactly.
  const auto wanted = [&](const std::string& name) {
    return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
  };
  for (const auto& f : formats) {
    if (!wanted(f.name)) continue;
    // Every format gets a fresh child process, so peaks do not carry over from one format to the
    // next.
    const auto got = bench::RunInChild(f, 100000);
    if (!got) {
      allRendered = false;
      continue;
    }
    if (f.name == "json") jsonSeconds = got->seconds;
    bench::Report(f.name, 100000, *got, jsonSeconds);
  }
  if (wanted("xlsx")) {
    // XLSX streams its rows: its extra memory should stay flat as the row count grows.
    std::printf("xlsx memory against row count:\n");
    // Together with the 100,000-row run above these give three row counts to compare the extra
    // memory at; the ratio is left out with std::nullopt.
    for (const std::size_t n : {25000u, 50000u}) {
      const auto got = bench::RunInChild(formats.back(), n);
      if (got) bench::Report("xlsx", n, *got, std::nullopt);
      // A failure in these extra runs also makes the program exit with 1.
      allRendered = allRendered && got.has_value();
    }
  }
  return allRendered ? 0 : 1;
}
