#pragma once

#include "recordio/type_info.h"

namespace dz::recordio {

// A point on the earth in degrees.
struct GeoPoint {
  double Latitude = 0;
  double Longitude = 0;

  // Points are equal when both coordinates are.
  friend bool operator==(const GeoPoint&, const GeoPoint&) = default;
};

}  // namespace dz::recordio

// GeoPoint has no tags: JSON keys Latitude and Longitude, YAML keys in lower case.
DZ_DECLARE_RECORD(dz::recordio, GeoPoint);
