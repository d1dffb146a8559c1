#pragma once

#include <string_view>
#include <variant>
#include <vector>

#include "model/vqr/vqr_ergebnis.h"

namespace dz::model::vqr {

// The kind of value a result field holds.
enum class VQRResultKind { Text, Date, Amount, Integer, Flag };

// The member of VQRErgebnis a result field is stored in, by its C++ type.
using VQRResultMember =
    std::variant<std::optional<std::string> VQRErgebnis::*, std::optional<core::DateDE> VQRErgebnis::*,
                 std::optional<core::CurrencyDE> VQRErgebnis::*, std::optional<std::int64_t> VQRErgebnis::*,
                 std::optional<core::Bool10> VQRErgebnis::*, std::optional<core::Iban> VQRErgebnis::*>;

// One result field: the service it belongs to, the field's name, the key in the service's result
// map, the kind of value and the member that holds it.
struct VQRResultField {
  std::string_view service;
  std::string_view field;
  std::string_view key;
  VQRResultKind kind;
  VQRResultMember member;
};

// The 151 result fields in the order of VQRErgebnis's members.
const std::vector<VQRResultField>& vqrResultFields();

}  // namespace dz::model::vqr
