/*
 * Looks up an address's coordinates over HTTP with libcurl. GetCoordinatesFrom builds a search
 * URL, and both callbacks share one Exchange: one keeps the status line, the other collects the
 * body. The body is then read as a JSON list of points, and its first entry is returned.
 * GetCoordinates does the same against kGeocodingBaseURL.
 */
#include "recordio/geo.h"

#include <memory>
#include <vector>

#include <curl/curl.h>

#include "core/fmt.h"
#include "core/unicode.h"
#include "recordio/json_reader.h"
#include "recordio/util.h"

namespace dz::recordio {
namespace {

// The timeout bounds the whole transfer, connecting included. The answer is capped at 4 << 20 =
// 4194304 bytes.
constexpr long kTimeoutMs = 10'000;
constexpr std::size_t kMaxAnswerBytes = 4 << 20;
constexpr const char* kUserAgent = "davezuz-geocoder/1.0";

struct Exchange {
  CURL* curl = nullptr;
  // The status line's code and reason phrase ("503 Service Unavailable").
  std::string status;
  std::string body;
  bool tooLarge = false;
};

// Keeps the trimmed text after the first space of each status line, so "HTTP/1.1 503 Service
// Unavailable\r\n" leaves "503 Service Unavailable". A later status line overwrites an earlier
// one. Returning the full count lets the transfer go on.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    const std::size_t blank = line.find(' ');
    exchange->status = blank == std::string_view::npos ? "" : std::string(core::TrimSpace(line.substr(blank + 1)));
  }
  return size * count;
}

// Returning less than the count given makes libcurl stop the transfer with a write error. That
// happens for any code but 200, and when the body would grow past kMaxAnswerBytes.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  long code = 0;
  curl_easy_getinfo(exchange->curl, CURLINFO_RESPONSE_CODE, &code);
  if (code != 200) return 0;  // the body of a failed answer is not read
  if (exchange->body.size() + size * count > kMaxAnswerBytes) {
    exchange->tooLarge = true;
    return 0;
  }
  exchange->body.append(data, size * count);
  return size * count;
}

}  // namespace

void describe(RecordBuilder<GeoPoint>& b) {
  b.field<&GeoPoint::Latitude>("").field<&GeoPoint::Longitude>("");
}

core::Result<GeoPoint> GetCoordinatesFrom(std::string_view baseURL, std::string_view address) {
  const std::string url = std::string(baseURL) + "/search?format=json&limit=1&q=" + QueryEscape(address);
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return core::Fail(core::NewError("geocoding: cannot create an HTTP client"));
  Exchange exchange;
  exchange.curl = curl.get();
  std::string userAgent = "User-Agent: ";
  userAgent += kUserAgent;
  // The header list is owned for the whole call because libcurl reads it until curl_easy_perform
  // returns.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(curl_slist_append(nullptr, userAgent.c_str()),
                                                                       &curl_slist_free_all);
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, kTimeoutMs);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &exchange);
  const CURLcode result = curl_easy_perform(curl.get());

  // The HTTP code and tooLarge are checked before the transfer result because OnBody's early
  // return turns every non-200 answer and every oversized body into a write error. A code of 0
  // means no answer arrived, so the libcurl error is reported instead.
  long code = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &code);
  if (code != 0 && code != 200) return core::Fail(core::Errorf("error calling OpenStreetMap API: %s", exchange.status));
  if (exchange.tooLarge) return core::Fail(core::NewError("geocoding: answer too large"));
  if (result != CURLE_OK) return core::Fail(core::Errorf("Get %q: %s", url, curl_easy_strerror(result)));

  // Keys that GeoPoint does not describe are skipped rather than refused. Only the first entry is
  // used, and an empty list fails.
  auto results = FromJSON<std::vector<GeoPoint>>(exchange.body, JSONReadOptions{.allowUnknownKeys = true});
  if (!results) return core::Fail(results.error());
  if (results->empty()) return core::Fail(core::Errorf("no results for address '%s'", address));
  return results->front();
}

core::Result<GeoPoint> GetCoordinates(std::string_view address) { return GetCoordinatesFrom(kGeocodingBaseURL, address); }

}  // namespace dz::recordio
