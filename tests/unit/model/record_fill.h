#pragma once

// Fills every member of a described record with a sample value, so that a test can write the
// record in a format, read it back and compare.

#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "recordio/type_info.h"

namespace dz::model::testing {

// A sample text that the value type named `typeName` reads; empty for value types without one.
inline std::string_view SampleValueText(std::string_view typeName) {
  static const std::map<std::string_view, std::string_view> samples{
      {"types.UUID", "5f0c3d2e-1b4a-4c6d-8e9f-0a1b2c3d4e5f"},
      {"types.Time", "2024-08-04T08:15:30Z"},
      {"types.DateDE", "04.08.2024"},
      {"types.Currency", "1234.50"},
      {"types.CurrencyDE", "1234.50"},
      {"types.Iban", "DE89370400440532013000"},
      {"types.Bool10", "1"},
      {"types.BoolJN", "J"},
      {"model.ResultsMap", R"({"k":"v"})"},
      {"model.HistoryType", "3"},
      {"model.AssignmentStateType", "confirmed"},
  };
  const auto it = samples.find(typeName);
  return it == samples.end() ? std::string_view() : it->second;
}

// Fills the value at `view` with sample data; references and lists are filled `depth` levels deep.
inline void FillSample(recordio::MutView view, int depth = 2) {
  using recordio::Kind;
  const recordio::TypeInfo& t = *view.type;
  switch (t.kind) {
    case Kind::Bool:
      *static_cast<bool*>(view.data) = true;
      break;
    case Kind::Int:
      t.storeInt(view.data, 7);
      break;
    case Kind::Uint:
      t.storeUint(view.data, 7);
      break;
    case Kind::Float:
      t.storeFloat(view.data, 2.5);
      break;
    case Kind::String:
      *static_cast<std::string*>(view.data) = "text ä & <x>";
      break;
    case Kind::Value: {
      const std::string_view sample = SampleValueText(t.name);
      if (!sample.empty()) (void)t.readText(view.data, sample);
      break;
    }
    case Kind::Record:
      for (const recordio::Member& m : t.members) FillSample({&m.type(), m.Of(view.data)}, depth);
      break;
    case Kind::Optional:
      FillSample({&t.element(), t.boxEmplace(view.data)}, depth);
      break;
    case Kind::Ref:
      if (depth > 0) FillSample({&t.element(), t.boxEmplace(view.data)}, depth - 1);
      break;
    case Kind::List:
      if (depth > 0) FillSample({&t.element(), t.listAppend(view.data)}, depth - 1);
      break;
    case Kind::Map:
      FillSample({&t.element(), t.mapEmplace(view.data, "key")}, depth);
      break;
    case Kind::Any:
      *static_cast<nlohmann::json*>(view.data) = "value";
      break;
  }
}

// A record of type T with every member filled by FillSample.
template <class T>
T Filled() {
  T value{};
  FillSample(recordio::MutableView(value));
  return value;
}

}  // namespace dz::model::testing
