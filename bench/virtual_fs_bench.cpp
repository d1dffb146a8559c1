// Measures the WebDAV folder of `serve` through the real WebDAV handler over the virtual file
// system, against platform servers that live in memory and count their calls:
//  1. answers from the content cache: a PROPFIND with Depth 1 of the root and a GET of one file
//     (1 MiB per file), and the server calls they make (0);
//  2. cold listings of real records (partners, clients and tasks; accounts empty), encoded by the
//     real gateways: the time of a cold PROPFIND, the server calls per listing (one per resource),
//     the calls of the cached listing with the empty resource (0), and the resident memory after
//     each of 15 cold listings, each run on a thread of its own as the server's threads do;
//  3. a PUT of the partners CSV with one changed cell (merged with the server's records) against
//     decoding and validating the same file, which is what an import costs before it is sent.
// Figures go to standard error; the virtual file system's log lines go to standard output.
//
//   dz_virtual_fs_bench [partners] >/dev/null      (default 20000 partners)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/types/time.h"
#include "model/dto/account.h"
#include "model/dto/client.h"
#include "model/dto/partner.h"
#include "model/dto/task.h"
#include "recordio/json_reader.h"
#include "recordio/json_writer.h"
#include "recordio/validation.h"
#include "webdav/gateway_for.h"
#include "webdav/handler.h"
#include "webdav/virtual_fs.h"

namespace bench {

using namespace dz::webdav;
namespace dto = dz::model::dto;

// A platform server stand-in for the cache figures: every export gives the same 1 MiB.
class CountingGateway : public ResourceGateway {
 public:
  explicit CountingGateway(std::atomic<int>& calls) : calls_(calls) {}
  dz::core::Result<std::shared_ptr<const RecordSnapshot>> Fetch() override {
    ++calls_;
    return std::shared_ptr<const RecordSnapshot>(std::make_shared<const Megabyte>());
  }
  dz::core::Result<SaveOutcome> Import(std::string_view, std::string_view, const SaveBases&) override {
    ++calls_;
    return SaveOutcome{};
  }

 private:
  // The same 1 MiB in every format; saved bytes show it when they are those bytes.
  struct Megabyte : RecordSnapshot {
    dz::core::Result<std::string> Encode(std::string_view, const dz::recordio::WorkbookProperties&) const override {
      return Bytes();
    }
    bool Shows(const SavedContent& saved, std::string_view, ShowRule, std::string_view encoded) const override {
      return saved.Version.Bytes && *saved.Version.Bytes == encoded;
    }
    static std::string Bytes() { return std::string(1 << 20, 'x'); }
  };
  std::atomic<int>& calls_;
};

// A resource handler over records in memory that counts its calls.
template <class T>
struct MemoryHandler {
  std::shared_ptr<const std::vector<T>> records;
  std::atomic<int>* calls;

  dz::core::Result<std::vector<T>> Export(const dz::model::ExportOptions*) const {
    ++*calls;
    return *records;
  }
  dz::core::Result<std::string> ExportText() const {
    ++*calls;
    return dz::recordio::ToJSON(dz::recordio::View(*records));
  }
  dz::core::Status ImportText(std::string, std::size_t) const {
    ++*calls;
    return {};
  }
};

template <class T>
std::shared_ptr<ResourceGateway> MemoryGateway(const std::string& plural, std::shared_ptr<const std::vector<T>> records,
                                               std::atomic<int>& calls) {
  return std::make_shared<GatewayFor<T, MemoryHandler<T>>>(
      plural, [] { return std::string("en"); }, MemoryHandler<T>{std::move(records), &calls});
}

// `count` records of T decoded from JSON objects that `object(n)` writes.
template <class T, class F>
std::shared_ptr<const std::vector<T>> Records(std::size_t count, F object) {
  std::string json = "[";
  for (std::size_t n = 1; n <= count; ++n) {
    if (n > 1) json += ',';
    json += object(n);
  }
  json += "]";
  auto records = dz::recordio::FromJSON<std::vector<T>>(json);
  if (!records) {
    std::fprintf(stderr, "cannot build records: %s\n", records.error().Text().c_str());
    std::exit(2);
  }
  return std::make_shared<const std::vector<T>>(std::move(*records));
}

std::string Uuid(std::size_t n, char kind) {
  char text[64];
  std::snprintf(text, sizeof text, "%c0000000-0000-4000-8000-%012zu", kind, n);
  return text;
}

// Resident memory of this process in MiB.
double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

double Millis(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Milliseconds per request over `rounds` requests: the median and the slowest; and whether every
// request got the status it should.
struct Figures {
  double median = 0;
  double worst = 0;
  bool statusesRight = true;
};

Figures Measure(const Handler& handler, const Request& request, int rounds, int wantStatus) {
  std::vector<double> ms;
  bool statusesRight = true;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const Response res = handler.Serve(request);
    ms.push_back(Millis(std::chrono::steady_clock::now() - start));
    if (res.Status != wantStatus) {
      std::fprintf(stderr, "unexpected status %d\n", res.Status);
      statusesRight = false;
    }
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back(), statusesRight};
}

Request MakeRequest(std::string method, std::string target, std::string body = "") {
  Request r;
  r.Method = std::move(method);
  r.Target = std::move(target);
  r.Headers = {{"Host", "localhost:8090"}, {"Depth", "1"}};
  r.Body = std::move(body);
  return r;
}

// Part 1: answers from the cache. Returns whether the cached requests made no server call and got
// the right statuses.
bool CachedAnswers() {
  std::atomic<int> calls{0};
  ResourceGateways gateways;
  for (const auto& [base, config] : VirtualFileConfigs()) gateways[base] = std::make_shared<CountingGateway>(calls);
  // A clock that stands still keeps the cache current for the whole run.
  const dz::core::Time now = dz::core::Now();
  VirtualFSOptions options;
  options.Clock = [now] { return now; };
  auto fs = NewVirtualFS(gateways, options);
  const Handler handler(fs, std::make_shared<LockManager>());
  const Request propfind = MakeRequest("PROPFIND", "/");
  const Request get = MakeRequest("GET", "/accounts.xlsx");

  handler.Serve(propfind);  // fills the cache
  const int warmCalls = calls.load();
  const Figures listing = Measure(handler, propfind, 200, 207);
  const Figures file = Measure(handler, get, 200, 200);
  const int cachedCalls = calls.load() - warmCalls;
  const bool statusesRight = listing.statusesRight && file.statusesRight;
  fs->RemoveTempDir();

  std::fprintf(stderr, "cache: filling it took %d server calls (one per resource)\n", warmCalls);
  std::fprintf(stderr, "cache: PROPFIND Depth 1 of the root: median %.3f ms, slowest %.3f ms\n", listing.median,
               listing.worst);
  std::fprintf(stderr, "cache: GET of a 1 MiB file: median %.3f ms, slowest %.3f ms\n", file.median, file.worst);
  std::fprintf(stderr, "cache: server calls made by 400 cached requests: %d\n", cachedCalls);
  return cachedCalls == 0 && statusesRight;
}

// Parts 2 and 3: cold listings and a save over real records. Returns whether every listing got its
// status, the cached listing with the empty resource made no server call, every cold listing
// fetched each resource once, and the saves were accepted with every row.
bool ColdListingsAndASave(std::size_t partners) {
  std::atomic<int> calls{0};
  const auto partnerRecords = Records<dto::Partner>(partners, [](std::size_t n) {
    const std::string num = std::to_string(n);
    return R"({"id":")" + Uuid(n, 'b') + R"(","ref":"P-)" + num + R"(","companyName":"Firma )" + num +
           R"( GmbH & Co. KG","email":"info)" + num + R"(@example.com","phone":"+49 30 )" + num +
           R"(","firstName":"Anna","lastName":"Muster)" + num + R"(","street":"Hauptstraße )" + num +
           R"(","city":"Berlin","zip":"10115","country":"DE","bankName":"Testbank","iban":"DE89370400440532013000"})";
  });
  const auto clientRecords = Records<dto::Client>(partners / 10, [](std::size_t n) {
    return R"({"id":")" + Uuid(n, 'c') + R"(","companyName":"Kunde )" + std::to_string(n) + R"( AG","city":"Köln"})";
  });
  const auto taskRecords = Records<dto::Task>(partners / 2, [](std::size_t n) {
    return R"({"id":")" + Uuid(n, '7') + R"(","creditorReference":"G-)" + std::to_string(n) +
           R"(","einstelldatum":1700000000123,"partnerId":")" + Uuid(n, 'b') + R"(","results":{"vqr":{"a":1}}})";
  });
  ResourceGateways gateways;
  gateways["accounts"] = MemoryGateway("accounts", std::make_shared<const std::vector<dto::Account>>(), calls);
  gateways["partners"] = MemoryGateway("partners", partnerRecords, calls);
  gateways["clients"] = MemoryGateway("clients", clientRecords, calls);
  gateways["tasks"] = MemoryGateway("tasks", taskRecords, calls);

  std::atomic<std::int64_t> seconds{1'700'000'000};
  VirtualFSOptions options;
  options.Clock = [&seconds] { return dz::core::Time::Unix(seconds.load(), 0); };
  auto fs = NewVirtualFS(gateways, options);
  const Handler handler(fs, std::make_shared<LockManager>());
  const Request propfind = MakeRequest("PROPFIND", "/");

  bool ok = true;
  const double before = ResidentMiB();
  std::vector<double> coldMs, resident;
  for (int cycle = 0; cycle < 15; ++cycle) {
    seconds += 11;  // every file expired
    const int callsBefore = calls.load();
    double ms = 0;
    std::thread worker([&] {
      const auto start = std::chrono::steady_clock::now();
      if (handler.Serve(propfind).Status != 207) {
        std::fprintf(stderr, "cold listing failed\n");
        ok = false;
      }
      ms = Millis(std::chrono::steady_clock::now() - start);
    });
    worker.join();
    ok = ok && calls.load() - callsBefore == 4;
    coldMs.push_back(ms);
    resident.push_back(ResidentMiB());
  }
  const int warmCalls = calls.load();
  const Figures cached = Measure(handler, propfind, 100, 207);
  const int cachedCalls = calls.load() - warmCalls;
  ok = ok && cachedCalls == 0 && cached.statusesRight;
  std::sort(coldMs.begin(), coldMs.end());

  // Saves of the partners CSV with one changed cell, alternating with decoding and validating it.
  const Response csv = handler.Serve(MakeRequest("GET", "/partners.csv"));
  std::vector<double> putMs, readMs;
  int putStatus = 0, saveCalls = 0;
  std::size_t rows = 0;
  for (int round = 0; round < 5; ++round) {
    std::string saved = csv.Body;
    saved.replace(saved.find("Firma 7 GmbH"), 12, "Firma 7 GmbX" + std::to_string(round));
    const int callsBeforeSave = calls.load();
    const auto putStart = std::chrono::steady_clock::now();
    putStatus = handler.Serve(MakeRequest("PUT", "/partners.csv", saved)).Status;
    putMs.push_back(Millis(std::chrono::steady_clock::now() - putStart));
    saveCalls = calls.load() - callsBeforeSave;
    const auto readStart = std::chrono::steady_clock::now();
    std::vector<dto::Partner> read;
    (void)DecodeRecords(dz::recordio::MutableView(read), saved, "csv");
    (void)dz::recordio::ValidateAllIfPossible("en", read);
    readMs.push_back(Millis(std::chrono::steady_clock::now() - readStart));
    rows = read.size();
  }
  const bool saved = putStatus / 100 == 2 && rows == partnerRecords->size();
  std::sort(putMs.begin(), putMs.end());
  std::sort(readMs.begin(), readMs.end());
  fs->RemoveTempDir();

  std::fprintf(stderr, "cold: %zu partners, %zu clients, %zu tasks, no accounts\n", partnerRecords->size(),
               clientRecords->size(), taskRecords->size());
  std::fprintf(stderr, "cold: PROPFIND Depth 1, every file expired: median %.1f ms, slowest %.1f ms, %s\n",
               coldMs[coldMs.size() / 2], coldMs.back(),
               ok ? "one server call per resource" : "MORE than one server call per resource");
  std::fprintf(stderr, "cold: cached PROPFIND with the empty resource: median %.3f ms, %d server calls\n",
               cached.median, cachedCalls);
  std::fprintf(stderr,
               "cold: resident memory before %.0f MiB; after cold listings 1, 5, 10, 15: %.0f, %.0f, %.0f, %.0f MiB\n",
               before, resident[0], resident[4], resident[9], resident[14]);
  std::fprintf(stderr,
               "save: PUT of partners.csv (%zu rows, one cell changed): %d, median %.1f ms, %d server calls; "
               "decoding and validating the file alone: median %.1f ms (%.2fx)\n",
               rows, putStatus, putMs[2], saveCalls, readMs[2], putMs[2] / readMs[2]);
  if (!saved) std::fprintf(stderr, "save: the PUT was refused or the file lost rows\n");
  return ok && saved;
}

}  // namespace bench

int main(int argc, char** argv) {
  const std::size_t partners = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
  const bool cached = bench::CachedAnswers();
  const bool cold = bench::ColdListingsAndASave(partners < 10 ? 10 : partners);
  return cached && cold ? 0 : 1;
}
