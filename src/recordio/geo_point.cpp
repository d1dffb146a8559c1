/*
 * Registers both GeoPoint coordinates as record fields, neither with a tag.
 */
#include "recordio/geo_point.h"

DZ_DESCRIBE_RECORD(dz::recordio, GeoPoint) {
  using R = dz::recordio::GeoPoint;
  b.field<&R::Latitude>("").field<&R::Longitude>("");
}
