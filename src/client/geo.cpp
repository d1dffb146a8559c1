/*
 * Turns an address into coordinates by asking a geocoding search service over HTTP and reading the
 * point of the first match in its JSON answer.
 */
#include "client/geo.h"

#include <vector>

#include "client/http_transport.h"
#include "core/fmt.h"
#include "core/url.h"
#include "recordio/json_reader.h"

namespace dz::client {
namespace {

constexpr std::chrono::milliseconds kTimeout{10'000};
// 4 << 20 is 4,194,304 bytes (4 MiB), the largest answer body the request takes.
constexpr std::size_t kMaxAnswerBytes = 4 << 20;
constexpr const char* kUserAgent = "davezuz-geocoder/1.0";

}  // namespace

core::Result<GeoPoint> GetCoordinatesFrom(std::string_view baseURL, std::string_view address) {
  OutgoingRequest request;
  request.Method = "GET";
  // The address is escaped so that characters such as "&" or "=" stay inside the q value; limit=1
  // asks for a single match.
  request.Url = std::string(baseURL) + "/search?format=json&limit=1&q=" + core::QueryEscape(address);
  request.Headers = {{"User-Agent", kUserAgent}};
  request.Timeout = kTimeout;
  request.MaxBodyBytes = kMaxAnswerBytes;
  const auto reply = Transfer(request);
  if (!reply) return core::Fail(core::NewError(reply.error().Text));
  if (reply->Status != 200) return core::Fail(core::Errorf("error calling OpenStreetMap API: %s", reply->StatusText));

  // Unknown keys are allowed because each result carries more fields than GeoPoint reads.
  auto results =
      recordio::FromJSON<std::vector<GeoPoint>>(reply->Body, recordio::JSONReadOptions{.allowUnknownKeys = true});
  if (!results) return core::Fail(results.error());
  // A 200 answer of "[]" means the service found no match.
  if (results->empty()) return core::Fail(core::Errorf("no results for address '%s'", address));
  return results->front();
}

core::Result<GeoPoint> GetCoordinates(std::string_view address) {
  return GetCoordinatesFrom(kGeocodingBaseURL, address);
}

}  // namespace dz::client
