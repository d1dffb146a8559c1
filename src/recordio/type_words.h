#pragma once

// The values of a described type in words, as decoding errors name what they expected.

#include <string>

#include "recordio/type_info.h"

namespace dz::recordio {

// What a value of `type` is, in words: "whole number", "text", "point in time", "partner", "list of
// partners"; integers narrower than 64 bits and unsigned ones add their range ("whole number from 0
// to 255"). Optional values and references are named by what they hold.
std::string KindWords(const TypeInfo& type);

// A whole number of `bits` bits in words: "whole number" when signed and of 64 bits, else with its
// range ("whole number from 0 to 255").
std::string WholeNumberWords(bool isSigned, int bits);

// A float of `bits` bits (32 or 64) in words: "number", with its range for 32 bits.
std::string NumberWords(int bits);

// A record's name in words, in lower case: "GeoPoint" gives "geo point", "KVStore" "kv store" and
// "VQR1" "vqr1".
std::string RecordWords(const TypeInfo& record);

}  // namespace dz::recordio
