// The conversions between the legacy records' service flags and result fields and the services
// booked on an assignment.

#include <algorithm>
#include <array>
#include <map>

#include "core/fmt.h"
#include "core/unicode.h"
#include "model/assignment.h"
#include "model/vqr/vqr_ergebnis.h"
#include "model/vqr/vqr_parts.h"
#include "model/vqr/vqr_result_fields.h"
#include "model/vqr/vqr_result_values.h"

namespace dz::model::vqr {

namespace {

using Services = recordio::List<model::AssignmentService>;

// The first service of the list whose ServiceID is `code`, or nullptr.
const model::AssignmentService* findAssignmentService(const Services& services, std::string_view code) {
  for (const model::AssignmentService& s : services) {
    if (s.ServiceID == code) return &s;
  }
  return nullptr;
}

// The first service of the list whose ServiceID is `code`; a new entry with only that ServiceID is
// appended when there is none.
model::AssignmentService& ensureAssignmentService(Services& services, std::string_view code) {
  for (model::AssignmentService& s : services) {
    if (s.ServiceID == code) return s;
  }
  model::AssignmentService& added = services.emplace_back();
  added.ServiceID = std::string(code);
  return added;
}

// The service flags with their service codes, in field order.
using FlagMember = std::optional<core::Bool10> VQRLeistungen::*;
struct ServiceFlag {
  std::string_view code;
  FlagMember member;
};
constexpr std::array<ServiceFlag, 14> kServiceFlags{{
    {"DA320", &VQRLeistungen::Lda320},
    {"LS321", &VQRLeistungen::Lls321},
    {"RVAA", &VQRLeistungen::Lrvaa},
    {"RVAB", &VQRLeistungen::Lrvab},
    {"RVAK", &VQRLeistungen::Lrvak},
    {"RVAR", &VQRLeistungen::Lrvar},
    {"RVAV", &VQRLeistungen::Lrvav},
    {"RSET", &VQRLeistungen::Lrset},
    {"RSEE", &VQRLeistungen::Lrsee},
    {"RSES", &VQRLeistungen::Lrses},
    {"RSEI", &VQRLeistungen::Lrsei},
    {"BBFS", &VQRLeistungen::Lbbfs},
    {"VNA", &VQRLeistungen::Lvna},
    {"3ADP", &VQRLeistungen::L3adp},
}};

// The result value of one field to write into a service's result map, or none when nothing is
// written: texts trimmed (blank ones skipped), dates as their German text (zero dates skipped),
// amounts with a decimal comma, integers as numbers, flags as "1" or "0", IBANs as their text.
std::optional<nlohmann::json> ResultValue(const VQRErgebnis& e, const VQRResultField& f) {
  return std::visit(
      [&](auto member) -> std::optional<nlohmann::json> {
        const auto& field = e.*member;
        if (!field) return std::nullopt;
        using V = std::remove_cvref_t<decltype(*field)>;
        if constexpr (std::same_as<V, std::string>) {
          const std::string_view trimmed = core::TrimSpace(*field);
          if (trimmed.empty()) return std::nullopt;
          return nlohmann::json(std::string(trimmed));
        } else if constexpr (std::same_as<V, core::DateDE>) {
          std::string text = field->String();
          if (text.empty()) return std::nullopt;
          return nlohmann::json(std::move(text));
        } else if constexpr (std::same_as<V, core::CurrencyDE>) {
          return nlohmann::json(field->String());
        } else if constexpr (std::same_as<V, std::int64_t>) {
          return nlohmann::json(*field);
        } else if constexpr (std::same_as<V, core::Bool10>) {
          return nlohmann::json(field->String());
        } else {
          if (field->IsEmpty()) return std::nullopt;
          return nlohmann::json(field->String());
        }
      },
      f.member);
}

// Reads one field's value from a service's result map with the reader of the field's kind and
// stores it; a value of another type than the field's leaves the field absent.
core::Status ReadResult(VQRErgebnis& e, const VQRResultField& f, const nlohmann::json* value) {
  const auto store = [&](const auto& read) {
    std::visit(
        [&](auto member) {
          auto& field = e.*member;
          using Field = std::remove_cvref_t<decltype(field)>;
          if constexpr (std::same_as<Field, std::remove_cvref_t<decltype(read)>>) {
            field = read;
          } else {
            field.reset();
          }
        },
        f.member);
  };
  switch (f.kind) {
    case VQRResultKind::Text:
      store(readString(value));
      return {};
    case VQRResultKind::Date: {
      auto read = readDate(value, f.key);
      if (!read) return core::Fail(read.error());
      store(*read);
      return {};
    }
    case VQRResultKind::Amount: {
      auto read = readCurrency(value, f.key);
      if (!read) return core::Fail(read.error());
      store(*read);
      return {};
    }
    case VQRResultKind::Integer: {
      auto read = readInt(value, f.key);
      if (!read) return core::Fail(read.error());
      store(*read);
      return {};
    }
    case VQRResultKind::Flag: {
      auto read = readBool10(value, f.key);
      if (!read) return core::Fail(read.error());
      store(*read);
      return {};
    }
  }
  return {};
}

// Makes the field of `f` absent.
void ClearResult(VQRErgebnis& e, const VQRResultField& f) {
  std::visit([&](auto member) { (e.*member).reset(); }, f.member);
}

}  // namespace

Services VQRLeistungen::ToModel(const core::UUID& assignmentID, const Services& services) const {
  Services added;
  added.SetEmpty();
  for (const ServiceFlag& flag : kServiceFlags) {
    std::optional<core::Bool10> value = this->*flag.member;
    if (!value) {
      const model::AssignmentService* given = findAssignmentService(services, flag.code);
      if (given != nullptr && given->Service && given->Service->Optional) {
        value = core::Bool10(*given->Service->Optional);
      }
    }
    if (value && value->ToBool()) continue;
    model::AssignmentService& entry = added.emplace_back();
    entry.ServiceID = std::string(flag.code);
    entry.AssignmentID = assignmentID;
    entry.Selected = true;
  }
  return added;
}

void VQRLeistungen::FromModel(const Services& services) {
  for (const ServiceFlag& flag : kServiceFlags) {
    bool selected = false;
    for (const model::AssignmentService& s : services) {
      if (s.ServiceID == flag.code && s.Selected.value_or(false)) selected = true;
    }
    this->*flag.member = core::Bool10(!selected);
  }
}

void VQRErgebnis::ToModel(Services& services) const {
  // The result objects by service code, in the order their codes first got a value.
  std::vector<std::pair<std::string_view, model::ResultsMap>> objects;
  for (const VQRResultField& f : vqrResultFields()) {
    std::optional<nlohmann::json> value = ResultValue(*this, f);
    if (!value) continue;
    auto it = std::find_if(objects.begin(), objects.end(), [&](const auto& o) { return o.first == f.service; });
    if (it == objects.end()) it = objects.insert(objects.end(), {f.service, model::ResultsMap{}});
    it->second.Set(std::string(f.key), std::move(*value));
  }
  for (auto& [code, object] : objects) ensureAssignmentService(services, code).Results = std::move(object);
}

core::Status VQRErgebnis::FromModel(const Services& services) {
  std::map<std::string_view, const model::ResultsMap*> cache;
  for (const VQRResultField& f : vqrResultFields()) {
    auto cached = cache.find(f.service);
    if (cached == cache.end()) {
      const model::AssignmentService* s = findAssignmentService(services, f.service);
      cached = cache.emplace(f.service, s != nullptr && !s->Results.IsEmpty() ? &s->Results : nullptr).first;
    }
    if (cached->second == nullptr) {
      ClearResult(*this, f);
      continue;
    }
    if (auto status = ReadResult(*this, f, cached->second->Find(f.key)); !status) {
      return core::Fail(core::Errorf("%s.%s: %w", f.service, f.key, status.error()));
    }
  }
  return {};
}

}  // namespace dz::model::vqr
