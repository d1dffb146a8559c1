#include "recordio/type_info.h"

namespace dz::recordio {

ConstView Deref(ConstView v) {
  while (v && (v.type->kind == Kind::Optional || v.type->kind == Kind::Ref)) {
    const void* held = v.type->boxGet(v.data);
    if (held == nullptr) return {};
    v = ConstView{&v.type->element(), held};
  }
  return v;
}

std::string KindName(const TypeInfo& type) {
  switch (type.kind) {
    case Kind::Bool:
    case Kind::Int:
    case Kind::Uint:
    case Kind::Float:
    case Kind::String:
      return type.name;
    case Kind::Value:
    case Kind::Record:
      return "struct";
    case Kind::Optional:
    case Kind::Ref:
      return "ptr";
    case Kind::List:
      return "slice";
    case Kind::Map:
      return "map";
    case Kind::Any:
      return "interface";
  }
  return "invalid";
}

std::string_view ShortTypeName(const TypeInfo& type) {
  std::string_view name = type.name;
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

MutView BoxContent(MutView box) {
  const TypeInfo& t = *box.type;
  const void* held = t.boxGet(box.data);
  return MutView{&t.element(), held != nullptr ? const_cast<void*>(held) : t.boxEmplace(box.data)};
}

}  // namespace dz::recordio
