// Measures how long the program takes to decode a list answer: 100,000 partners in the shape the
// test platform server seeds them, read into dto::Partner records by JSONListDecoder in pieces of
// 16 KiB, as the client's list command reads them while they arrive, and, for comparison, by
// ReadJSONInto over the whole document. The
// floor is simdjson's DOM parse of the same bytes with no records built. Each path reports the
// best of 5 runs; copies of the input are made before the timer starts.

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "model/dto/partner.h"
#include "recordio/json_reader.h"

namespace listbench {

using dz::model::dto::Partner;

constexpr std::size_t kPartners = 100000;
constexpr int kRuns = 5;
constexpr std::string_view kIban = "DE89370400440532013000";

// The identifier the platform server gives its seeded record number `n`.
std::string NumberedID(std::size_t n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08llx-0000-4000-8000-%012llx",
                static_cast<unsigned long long>(n >> 48 & 0xffffffffu),
                static_cast<unsigned long long>(n & 0xffffffffffffULL));
  return buf;
}

// The server's list answer for `n` seeded partners, with room for the reader's tail behind it.
std::string Listing(std::size_t n) {
  std::string s = "[";
  s.reserve(n * 420 + dz::recordio::kJSONReadTail);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    if (i > 0) s += ',';
    s += R"({"id":")" + NumberedID(i) + R"(","ref":"P-)" + k + R"(","companyName":"Firma )" + k +
         R"( GmbH & Co. KG","email":"info)" + k + R"(@example.com","phone":"+49 30 )" + k +
         R"(","firstName":"Anna","lastName":"Muster)" + k + R"(","street":"Hauptstraße )" + k +
         R"(","city":"Berlin","zip":"10115","country":"DE","bankName":"Testbank","iban":"DE89370400440532013000",)" +
         R"("generalManager":"Max Mustermann","Capacity":)" + std::to_string(i % 50) + "}";
  }
  s += ']';
  return s;
}

// Stops the benchmark with `what` when `ok` is false.
void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "list_decode_bench: %s\n", what);
  std::exit(1);
}

// Stops the benchmark with `what` and the error when a reading failed.
void RequireOK(const dz::core::Status& st, const char* what) {
  if (!st) Require(false, (std::string(what) + ": " + st.error().Text()).c_str());
}

// Checks that the decoded records are the whole listing, judged by its count and its ends.
void CheckDecoded(const std::vector<Partner>& records) {
  Require(records.size() == kPartners, "wrong number of decoded partners");
  for (const std::size_t i : {std::size_t{0}, kPartners - 1}) {
    const Partner& p = records[i];
    Require(p.GetID() == NumberedID(i), "a partner's id decoded wrongly");
    Require(p.IBAN && p.IBAN->String() == kIban, "a partner's IBAN decoded wrongly");
    Require(p.Capacity == static_cast<std::int64_t>(i % 50), "a partner's Capacity decoded wrongly");
  }
}

// The best time of `kRuns` calls of `run`, each after an untimed call of `prepare`.
template <class Prepare, class Run>
double Best(Prepare&& prepare, Run&& run) {
  double best = 1e9;
  for (int i = 0; i < kRuns; ++i) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Prints one path's line against both floors.
void Report(const char* path, std::size_t bytes, double seconds, double warm, double cold) {
  std::printf(
      "JSON list decode (%s): %zu partners, %.1f MB: %.3f s; simdjson parse alone %.3f s (ratio %.1f), "
      "with its parser set up %.3f s (ratio %.1f)\n",
      path, kPartners, static_cast<double>(bytes) / 1e6, seconds, warm, seconds / warm, cold, seconds / cold);
}

}  // namespace listbench

int main() {
  using namespace listbench;
  namespace rio = dz::recordio;
  const std::string text = Listing(kPartners);
  Require(text.capacity() - text.size() >= rio::kJSONReadTail, "the listing lacks the reader's tail");

  // The floor: simdjson's parse alone. Its parser is allocated before timing and reused, so the
  // best run leaves out the first one's page faults.
  const simdjson::padded_string padded(text);
  simdjson::dom::parser parser;
  Require(parser.allocate(padded.size(), rio::kMaxJSONDepth) == simdjson::SUCCESS, "simdjson allocation failed");
  const double floor = Best([] {},
                            [&] {
                              simdjson::dom::element root;
                              Require(parser.parse(padded.data(), padded.size(), false).get(root) == simdjson::SUCCESS,
                                      "simdjson failed");
                            });

  // The second floor: the parse with its parser set up for the whole text first, as a program
  // that parses the text once pays it.
  const double cold = Best([] {},
                           [&] {
                             simdjson::dom::parser fresh;
                             simdjson::dom::element root;
                             Require(fresh.parse(padded.data(), padded.size(), false).get(root) == simdjson::SUCCESS,
                                     "simdjson failed");
                           });

  // The program's path: the answer is decoded in the pieces in which the transfer hands it over.
  constexpr std::size_t kPiece = 16 << 10;
  std::vector<Partner> records;
  // The answer's length is announced (Content-Length) or not (a chunked answer).
  const auto decodeInPieces = [&](bool announced) {
    rio::JSONListDecoder decoder(rio::MutableView(records), rio::JSONReadOptions{.allowUnknownKeys = true});
    if (announced) decoder.ExpectBytes(text.size());
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
      RequireOK(decoder.Take(std::string_view(text).substr(at, kPiece)), "JSONListDecoder failed");
    }
    RequireOK(decoder.Finish(), "JSONListDecoder failed");
  };
  const double chunked = Best([&] { records = {}; }, [&] { decodeInPieces(false); });
  CheckDecoded(records);
  const double batches = Best([&] { records = {}; }, [&] { decodeInPieces(true); });
  CheckDecoded(records);

  // The previous path: the whole document parsed at once, read in place (`text` has the tail).
  const double whole = Best(
      [&] { records = {}; },
      [&] {
        RequireOK(rio::ReadJSONInto(rio::MutableView(records), text,
                                    rio::JSONReadOptions{.allowUnknownKeys = true, .readableTail = rio::kJSONReadTail}),
                  "ReadJSONInto failed");
      });
  CheckDecoded(records);

  Report("in pieces, as the program", text.size(), batches, floor, cold);
  Report("in pieces, length not announced", text.size(), chunked, floor, cold);
  Report("whole document, before", text.size(), whole, floor, cold);
  return 0;
}
