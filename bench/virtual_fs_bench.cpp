// Measures the WebDAV folder of `serve` answered from its content cache: a PROPFIND with Depth 1
// of the root and a GET of one file, through the real WebDAV handler over the virtual file
// system. The platform server is a stand-in that serves 1 MiB per file and counts its calls; the
// benchmark reports the time per request and the server calls the cached requests made (0).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/types/time.h"
#include "webdav/handler.h"
#include "webdav/virtual_fs.h"

namespace bench {

using namespace dz::webdav;

// A platform server stand-in: every export gives the same 1 MiB, every call is counted.
class CountingGateway : public ResourceGateway {
 public:
  explicit CountingGateway(std::atomic<int>& calls) : calls_(calls) {}
  dz::core::Result<std::string> Export(std::string_view) override {
    ++calls_;
    return std::string(1 << 20, 'x');
  }
  dz::core::Status Import(std::string_view, std::string_view) override {
    ++calls_;
    return {};
  }

 private:
  std::atomic<int>& calls_;
};

// Milliseconds per request over `rounds` requests: the median and the slowest.
struct Figures {
  double median = 0;
  double worst = 0;
};

Figures Measure(const Handler& handler, const Request& request, int rounds, int wantStatus) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const Response res = handler.Serve(request);
    const auto end = std::chrono::steady_clock::now();
    if (res.Status != wantStatus) std::fprintf(stderr, "unexpected status %d\n", res.Status);
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

}  // namespace bench

int main() {
  using namespace bench;
  std::atomic<int> calls{0};
  ResourceGateways gateways;
  for (const auto& [base, config] : VirtualFileConfigs()) gateways[base] = std::make_shared<CountingGateway>(calls);
  // A clock that stands still keeps the cache current for the whole run.
  const dz::core::Time now = dz::core::Now();
  VirtualFSOptions options;
  options.Clock = [now] { return now; };
  auto fs = NewVirtualFS(gateways, options);
  const Handler handler(fs, std::make_shared<LockManager>());

  Request propfind;
  propfind.Method = "PROPFIND";
  propfind.Target = "/";
  propfind.Headers = {{"Host", "localhost:8090"}, {"Depth", "1"}};
  Request get;
  get.Method = "GET";
  get.Target = "/accounts.xlsx";
  get.Headers = {{"Host", "localhost:8090"}};

  handler.Serve(propfind);  // fills the cache: one export per file
  const int warmCalls = calls.load();
  const Figures listing = Measure(handler, propfind, 200, 207);
  const Figures file = Measure(handler, get, 200, 200);
  const int cachedCalls = calls.load() - warmCalls;
  fs->RemoveTempDir();

  std::printf("virtual fs: filling the cache took %d server calls\n", warmCalls);
  std::printf("PROPFIND Depth 1 of the root from the cache: median %.3f ms, slowest %.3f ms (target < 20 ms)\n",
              listing.median, listing.worst);
  std::printf("GET of a cached 1 MiB file: median %.3f ms, slowest %.3f ms\n", file.median, file.worst);
  std::printf("server calls made by 400 cached requests: %d\n", cachedCalls);
  return cachedCalls == 0 && listing.median < 20 ? 0 : 1;
}
