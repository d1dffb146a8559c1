/*
 * Declares the record the reader fuzz harnesses fill and registers each member through describe,
 * with the JSON, YAML and CSV names the readers match against. FuzzPart is embedded inline in
 * FuzzRecord and also appears as list element, while FuzzRecord refers to itself through Parent,
 * so nested and recursive input reaches the readers.
 */
#pragma once

// The record that the reader harnesses fill: one member of each kind the readers set, the value
// types of the platform, an embedded part, lists and a recursive reference.

#include <cstdint>
#include <optional>
#include <string>

#include "core/types/boolean.h"
#include "core/types/byte_text.h"
#include "core/types/currency.h"
#include "core/types/date_de.h"
#include "core/types/iban.h"
#include "core/types/json_object.h"
#include "core/types/time.h"
#include "core/types/uuid.h"
#include "recordio/type_info.h"

namespace dz::fuzz {

// An embedded part.
struct FuzzPart {
  std::string Street;
  std::optional<std::int32_t> Floor;
};
// Both members of the part carry a CSV name as well as JSON and YAML names.
inline void describe(recordio::RecordBuilder<FuzzPart>& b) {
  b.name("FuzzPart")
      .field<&FuzzPart::Street>(R"(json:"street" yaml:"street" csv:"street")")
      .field<&FuzzPart::Floor>(R"(json:"floor" yaml:"floor" csv:"floor")");
}

// A record with a member of every kind.
struct FuzzRecord {
  // Registered with part rather than field and tagged inline for JSON and YAML only; the cell
  // harness skips it because it is embedded.
  FuzzPart part;
  std::string Name;
  std::int64_t Count = 0;
  // Integer widths from signed 8-bit to unsigned 64-bit, so numbers out of one member's range but
  // inside another's, such as 200 for Tiny or -1 for Port, reach the readers.
  std::int8_t Tiny = 0;
  std::uint16_t Port = 0;
  std::uint64_t Big = 0;
  double Score = 0;
  float Ratio = 0;
  bool Active = false;
  // Optional members sit beside plain ones of the same type, such as Verified beside Active and
  // Changed beside Created, so both absent and set values are covered.
  std::optional<bool> Verified;
  core::Time Created;
  std::optional<core::Time> Changed;
  core::DateDE Due;
  core::Currency Amount;
  std::optional<core::CurrencyDE> Fee;
  core::Bool10 Flag;
  core::BoolJN Consent;
  std::optional<core::Iban> Iban;
  std::optional<core::UUID> Link;
  core::ByteArray Bytes;
  core::JsonObject Extra;
  recordio::List<std::string> Tags;
  // Parts and Parent carry only JSON and YAML names, and Parent nests a whole FuzzRecord inside
  // another.
  recordio::List<FuzzPart> Parts;
  recordio::Ref<FuzzRecord> Parent;
};
inline void describe(recordio::RecordBuilder<FuzzRecord>& b) {
  b.name("FuzzRecord")
      .part<&FuzzRecord::part>(R"(json:",inline" yaml:",inline")")
      .field<&FuzzRecord::Name>(R"(json:"name" yaml:"name" csv:"name")")
      .field<&FuzzRecord::Count>(R"(json:"count" yaml:"count" csv:"count")")
      .field<&FuzzRecord::Tiny>(R"(json:"tiny" yaml:"tiny" csv:"tiny")")
      .field<&FuzzRecord::Port>(R"(json:"port" yaml:"port" csv:"port")")
      .field<&FuzzRecord::Big>(R"(json:"big" yaml:"big" csv:"big")")
      .field<&FuzzRecord::Score>(R"(json:"score" yaml:"score" csv:"score")")
      .field<&FuzzRecord::Ratio>(R"(json:"ratio" yaml:"ratio" csv:"ratio")")
      .field<&FuzzRecord::Active>(R"(json:"active" yaml:"active" csv:"active")")
      .field<&FuzzRecord::Verified>(R"(json:"verified" yaml:"verified" csv:"verified")")
      .field<&FuzzRecord::Created>(R"(json:"created" yaml:"created" csv:"created")")
      .field<&FuzzRecord::Changed>(R"(json:"changed" yaml:"changed" csv:"changed")")
      .field<&FuzzRecord::Due>(R"(json:"due" yaml:"due" csv:"due")")
      .field<&FuzzRecord::Amount>(R"(json:"amount" yaml:"amount" csv:"amount")")
      .field<&FuzzRecord::Fee>(R"(json:"fee" yaml:"fee" csv:"fee")")
      .field<&FuzzRecord::Flag>(R"(json:"flag" yaml:"flag" csv:"flag")")
      .field<&FuzzRecord::Consent>(R"(json:"consent" yaml:"consent" csv:"consent")")
      .field<&FuzzRecord::Iban>(R"(json:"iban" yaml:"iban" csv:"iban")")
      .field<&FuzzRecord::Link>(R"(json:"link" yaml:"link" csv:"link")")
      .field<&FuzzRecord::Bytes>(R"(json:"bytes" yaml:"bytes" csv:"bytes")")
      .field<&FuzzRecord::Extra>(R"(json:"extra" yaml:"extra" csv:"extra")")
      .field<&FuzzRecord::Tags>(R"(json:"tags" yaml:"tags" csv:"tags")")
      .field<&FuzzRecord::Parts>(R"(json:"parts" yaml:"parts")")
      .field<&FuzzRecord::Parent>(R"(json:"parent" yaml:"parent")");
}

}  // namespace dz::fuzz
