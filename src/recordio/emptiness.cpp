/*
 * Two emptiness tests over views of the field model. IsEmpty and IsOmittable share CommonEmpty for
 * numbers, lists, maps and value types, then each applies its own rule to booleans, texts, boxes,
 * generic JSON values and records. IsEmpty looks through optionals and references and counts blank
 * text as empty. IsOmittable looks only at the box itself and at the raw text, and enters records
 * only when asked to.
 */
#include "recordio/emptiness.h"

namespace dz::recordio {
namespace {

// A generic JSON value is empty when null, a zero number, blank text, or a container without
// elements; a boolean never is.
bool IsEmptyAny(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      return true;
    case nlohmann::json::value_t::boolean:
      return false;
    case nlohmann::json::value_t::number_integer:
      return j.get<std::int64_t>() == 0;
    case nlohmann::json::value_t::number_unsigned:
      return j.get<std::uint64_t>() == 0;
    case nlohmann::json::value_t::number_float:
      // Negative zero compares equal to 0, so it counts as empty as well.
      return j.get<double>() == 0;
    case nlohmann::json::value_t::string:
      return core::IsEmptyText(j.get_ref<const std::string&>());
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
      return j.empty();
  }
  return false;
}

// The checks both tests share; nullopt when the kind needs the caller's own rule.
std::optional<bool> CommonEmpty(ConstView v) {
  // Callers check the view for a value first, since `type` is dereferenced here.
  const TypeInfo& t = *v.type;
  switch (t.kind) {
    case Kind::Int:
      return t.loadInt(v.data) == 0;
    case Kind::Uint:
      return t.loadUint(v.data) == 0;
    case Kind::Float:
      return t.loadFloat(v.data) == 0;
    case Kind::List:
    case Kind::Map:
      return t.size(v.data) == 0;
    case Kind::Value:
      return t.isEmpty(v.data);
    case Kind::Bool:
    case Kind::String:
    case Kind::Record:
    case Kind::Optional:
    case Kind::Ref:
    case Kind::Any:
      return std::nullopt;
  }
  std::unreachable();
}

}  // namespace

bool IsEmpty(ConstView value) {
  // A view with no value counts as empty in both tests.
  if (!value) return true;
  if (auto common = CommonEmpty(value)) return *common;
  const TypeInfo& t = *value.type;
  switch (t.kind) {
    case Kind::Bool:
      return false;
    case Kind::String:
      return core::IsEmptyText(*static_cast<const std::string*>(value.data));
    case Kind::Optional:
    case Kind::Ref: {
      const ConstView held = Deref(value);
      // An absent box, or one holding an empty value, is empty; so a reference to 0 is empty here
      // but not omittable.
      return !held || IsEmpty(held);
    }
    case Kind::Any:
      return IsEmptyAny(*static_cast<const nlohmann::json*>(value.data));
    case Kind::Record:
      for (const Member& m : t.members) {
        if (!IsEmpty(ConstView{&m.type(), m.Of(value.data)})) return false;
      }
      return true;
    case Kind::Int:
    case Kind::Uint:
    case Kind::Float:
    case Kind::Value:
    case Kind::List:
    case Kind::Map:
      return false;
  }
  std::unreachable();
}

bool IsOmittable(ConstView value, bool recordsMayBeEmpty) {
  if (!value) return true;
  if (auto common = CommonEmpty(value)) return *common;
  const TypeInfo& t = *value.type;
  switch (t.kind) {
    case Kind::Bool:
      // A false boolean is omitted, although IsEmpty never calls a boolean empty.
      return !*static_cast<const bool*>(value.data);
    case Kind::String:
      // Only the zero-length text is omitted; blank text such as "  " is kept, unlike in IsEmpty.
      return static_cast<const std::string*>(value.data)->empty();
    case Kind::Optional:
    case Kind::Ref:
      // A present box is kept even when it holds zero.
      return t.boxGet(value.data) == nullptr;
    case Kind::Any:
      return static_cast<const nlohmann::json*>(value.data)->is_null();
    case Kind::Record:
      // Records are kept by default; when the flag is set, nested records are tested with it set
      // too.
      if (!recordsMayBeEmpty) return false;
      for (const Member& m : t.members) {
        if (!IsOmittable(ConstView{&m.type(), m.Of(value.data)}, true)) return false;
      }
      return true;
    case Kind::Int:
    case Kind::Uint:
    case Kind::Float:
    case Kind::Value:
    case Kind::List:
    case Kind::Map:
      return false;
  }
  std::unreachable();
}

}  // namespace dz::recordio
