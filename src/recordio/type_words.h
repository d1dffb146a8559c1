#pragma once

// The values of a described type in words, as decoding errors name what they expected.

#include <string>

#include "recordio/type_info.h"

namespace dz::recordio {

// What a value of `type` is, in words: "whole number", "text", "point in time", "partner", "list of
// partners"; integers narrower than 64 bits and unsigned ones add their range ("whole number from 0
// to 255"). Optional values and references are named by what they hold.
std::string KindWords(const TypeInfo& type);

// A record's name in words, in lower case: "GeoPoint" gives "geo point", "KVStore" "kv store" and
// "VQR1" "vqr1".
std::string RecordWords(const TypeInfo& record);

}  // namespace dz::recordio
