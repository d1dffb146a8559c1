#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "recordio/geo_point.h"

namespace dz::client {

// The point type of geocoding answers.
using recordio::GeoPoint;

// The public geocoding search service that GetCoordinates asks.
inline constexpr std::string_view kGeocodingBaseURL = "https://nominatim.openstreetmap.org";

// Asks the geocoding service under `baseURL` (GET <baseURL>/search?format=json&limit=1&q=<address>,
// 10 s for the whole exchange, answers up to 4 MiB) through the request layer for the coordinates
// of `address`: the first result's point. Fails with the transfer's error, "error calling OpenStreetMap API: <status>"
// for a status other than 200, the JSON reader's error, or "no results for address '<address>'".
core::Result<GeoPoint> GetCoordinatesFrom(std::string_view baseURL, std::string_view address);

// GetCoordinatesFrom the public service.
core::Result<GeoPoint> GetCoordinates(std::string_view address);

}  // namespace dz::client
