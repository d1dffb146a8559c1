#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/fmt.h"
#include "core/types/value_traits.h"
#include "recordio/list.h"
#include "recordio/ref.h"
#include "recordio/struct_tag.h"

namespace dz::recordio {

// The context through which a record reports validation findings.
class IValidationContext;

// What a described type is, as every record format sees it.
enum class Kind {
  Bool,      // bool
  Int,       // signed integers and enumerations
  Uint,      // unsigned integers
  Float,     // float and double
  String,    // std::string
  Value,     // a value type with a ValueTraits specialisation
  Record,    // an aggregate described by describe(RecordBuilder<T>&)
  Optional,  // std::optional<T>
  Ref,       // Ref<T>: an optional record, possibly recursive
  List,      // List<T> (null or set) and std::vector<T> (always set)
  Map,       // std::map<std::string, T>
  Any,       // nlohmann::json: any JSON value
};

struct TypeInfo;
// Gives the description of one type; resolved lazily so that records may refer to themselves.
using TypeInfoFn = const TypeInfo& (*)();

// One member of a record, in declaration order.
struct Member {
  // The member's own name (the key fallback for JSON, XML and TOML).
  std::string name;
  // Where the member starts inside its record, in bytes.
  std::size_t offset = 0;
  // The member's tag, verbatim and parsed.
  StructTag tag;
  // Whether the member is an embedded part whose members count as the record's own.
  bool embedded = false;
  // The member's type.
  TypeInfoFn type = nullptr;
  // The member inside a record object.
  void* (*access)(void* record) = nullptr;

  // The member inside `record` (read-only).
  const void* Of(const void* record) const { return access(const_cast<void*>(record)); }
  // The member inside `record` (writable).
  void* Of(void* record) const { return access(record); }
};

// The record formats that have per-type key plans.
enum class Format { JSON, YAML, XML, TOML };

// One member as a keyed format writes it: its key, the way to it through embedded parts, and its options.
struct KeyedField {
  // The key (JSON, YAML, TOML) or element name (XML).
  std::string key;
  // Embedded parts on the way, then the member itself.
  std::vector<const Member*> chain;
  // Whether the tag asks to leave the member out when it is empty.
  bool omitEmpty = false;
  // XML only: the enclosing elements of an "a>b" name ("Services" for "Services>Service").
  std::vector<std::string> parents;
  // The member's type.
  const TypeInfo* type = nullptr;

  // The member's type.
  const TypeInfo& Type() const { return *type; }
  // The member inside `record`.
  const void* Of(const void* record) const {
    for (const Member* m : chain) record = m->Of(record);
    return record;
  }
};

// The type-erased description of one C++ type: every record format walks it.
struct TypeInfo {
  // Fills the description with `fill`.
  explicit TypeInfo(void (*fill)(TypeInfo&)) { fill(*this); }
  TypeInfo(const TypeInfo&) = delete;
  TypeInfo& operator=(const TypeInfo&) = delete;

  // What the type is.
  Kind kind = Kind::Record;
  // The type's name: the record name, the value type's name, or the scalar name that %T prints ("int64").
  std::string name;
  // sizeof and alignof of the C++ type.
  std::size_t byteSize = 0, byteAlign = 0;
  // Resets a value of this type to its default.
  void (*clear)(void*) = nullptr;

  // Int, Uint, Float: the width in bits.
  int bits = 0;
  // Int: reads the value.
  std::int64_t (*loadInt)(const void*) = nullptr;
  // Int: stores `v`; false when it does not fit.
  bool (*storeInt)(void*, std::int64_t v) = nullptr;
  // Uint: reads the value.
  std::uint64_t (*loadUint)(const void*) = nullptr;
  // Uint: stores `v`; false when it does not fit.
  bool (*storeUint)(void*, std::uint64_t v) = nullptr;
  // Float: reads the value.
  double (*loadFloat)(const void*) = nullptr;
  // Float: stores `v`.
  void (*storeFloat)(void*, double v) = nullptr;

  // Value: the value in words, as decoding errors name it ("point in time").
  core::ValueNoun noun;
  // Value: the plain text form (TOML, unless `toml` is given).
  std::string (*text)(const void*) = nullptr;
  // Value, optional: the TOML value when it is no text (a number, say).
  nlohmann::json (*toml)(const void*) = nullptr;
  // Value: the display text of the console forms and table cells: the type's own String(),
  // which differs from the text form for amounts with a decimal comma and for raw bytes.
  std::string (*display)(const void*) = nullptr;
  // Value: appends the JSON bytes.
  void (*appendJSON)(std::string&, const void*) = nullptr;
  // Value: the YAML value.
  nlohmann::json (*yaml)(const void*) = nullptr;
  // Value: the character data of its XML element.
  std::string (*xml)(const void*) = nullptr;
  // Value, optional: the child elements of its XML element (object keys become elements, arrays repeat them).
  nlohmann::json (*xmlTree)(const void*) = nullptr;
  // Value: reads JSON.
  core::Status (*readJSON)(void*, const core::JsonToken&) = nullptr;
  // Value: reads YAML.
  core::Status (*readYAML)(void*, const core::YamlToken&) = nullptr;
  // Value: reads XML character data.
  core::Status (*readXML)(void*, std::string_view) = nullptr;
  // Value, optional: reads the child elements of its XML element in the form xmlTree writes: an
  // object from element name to the list of its occurrences, each a text or such an object.
  core::Status (*readXMLTree)(void*, const nlohmann::json&) = nullptr;
  // Value: reads the text form.
  core::Status (*readText)(void*, std::string_view) = nullptr;
  // Value: the emptiness test.
  bool (*isEmpty)(const void*) = nullptr;

  // Record: the members in declaration order.
  std::vector<Member> members;
  // Record, optional: the record's identifier (GetID).
  std::string (*getID)(const void*) = nullptr;
  // Record, optional: lets the record add its own validation findings (Validate).
  void (*validate)(const void*, IValidationContext&) = nullptr;

  // Optional, Ref, List, Map: the element type.
  TypeInfoFn element = nullptr;
  // Optional, Ref: the held value, or nullptr when absent.
  const void* (*boxGet)(const void*) = nullptr;
  // Optional, Ref: makes the box present with a default value and returns it.
  void* (*boxEmplace)(void*) = nullptr;
  // List: whether the list is null (never set).
  bool (*listIsNull)(const void*) = nullptr;
  // List, Map: the number of elements.
  std::size_t (*size)(const void*) = nullptr;
  // List: the element at an index.
  const void* (*listAt)(const void*, std::size_t) = nullptr;
  // List: appends a default element (the list becomes set) and returns it.
  void* (*listAppend)(void*) = nullptr;
  // List: makes the list set and empty.
  void (*listSetEmpty)(void*) = nullptr;
  // List: makes room for `n` elements in all, so that appending that many moves nothing.
  void (*listReserve)(void*, std::size_t n) = nullptr;
  // Map: calls `fn(ctx, key, value)` for each entry in ascending key order.
  void (*mapForEach)(const void*, void* ctx,
                     void (*fn)(void* ctx, const std::string& key, const void* value)) = nullptr;
  // Map: the value under `key`, inserted with a default value when missing.
  void* (*mapEmplace)(void*, const std::string& key) = nullptr;

  // Record: mistakes found in the description (malformed tags); empty for a sound description.
  std::vector<std::string> descriptionProblems;

  // Per-format key plans of a record, computed once on first use.
  mutable std::array<std::once_flag, 4> planOnce;
  // The plans themselves (read-only after their once-flag fired).
  mutable std::array<std::vector<KeyedField>, 4> plans;
};

// A read-only value together with its type. An empty view stands for "no value".
struct ConstView {
  // The value's type, or nullptr for no value.
  const TypeInfo* type = nullptr;
  // The value.
  const void* data = nullptr;
  // Whether the view holds a value.
  explicit operator bool() const { return type != nullptr; }
};

// A writable value together with its type.
struct MutView {
  // The value's type, or nullptr for no value.
  const TypeInfo* type = nullptr;
  // The value.
  void* data = nullptr;
  // Whether the view holds a value.
  explicit operator bool() const { return type != nullptr; }
};

// The value inside an Optional or Ref box, which is first made present with a default value when
// it is empty.
MutView BoxContent(MutView box);

template <class T>
const TypeInfo& TypeInfoOf();

namespace detail {

// The text after the last "::" of a qualified name, without template arguments ("a::b::C<x::Y>" gives "C").
constexpr std::string_view LastNameComponent(std::string_view qualified) {
  int depth = 0;
  std::size_t end = qualified.size(), start = 0;
  for (std::size_t i = qualified.size(); i-- > 0;) {
    const char c = qualified[i];
    if (c == '>') {
      if (depth++ == 0) end = i;
    } else if (c == '<') {
      if (--depth == 0) end = i;
    } else if (depth == 0 && c == ':') {
      start = i + 1;
      break;
    }
  }
  if (end < start) end = qualified.size();
  return qualified.substr(start, end - start);
}

// The text the compiler gives for the first template argument of the function it is called from.
constexpr std::string_view TemplateArgumentText(std::string_view pretty, std::string_view marker) {
  const std::size_t at = pretty.find(marker);
  if (at == std::string_view::npos) return {};
  std::string_view rest = pretty.substr(at + marker.size());
  int depth = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') --depth;
    if (depth <= 0 && (c == ';' || c == ']')) return rest.substr(0, i);
  }
  return rest;
}

}  // namespace detail

// The name of the data member that `M` points to ("Name" for &Client::Name), as written in the code.
template <auto M>
constexpr std::string_view MemberName() {
  return detail::LastNameComponent(detail::TemplateArgumentText(__PRETTY_FUNCTION__, "M = &"));
}

// The unqualified name of the type T ("Client" for dz::model::Client).
template <class T>
constexpr std::string_view UnqualifiedTypeName() {
  return detail::LastNameComponent(detail::TemplateArgumentText(__PRETTY_FUNCTION__, "T = "));
}

// Describes the members of a record type, in declaration order. A record type T is described by a
// function `void describe(RecordBuilder<T>& b)` declared in T's namespace (found by argument-dependent
// lookup). Member names come from the members themselves; the record's name is its type name unless
// `name` gives another:
//
//   void describe(RecordBuilder<Region>& b) {
//     b.part<&Region::base>(R"(json:",inline" yaml:",inline")")
//      .field<&Region::PID>(R"(human:"partner_id" list:"PID")");
//   }
//
// A record type of the program is declared with DZ_DECLARE_RECORD in its header and described with
// DZ_DESCRIBE_RECORD in its own source file, which instantiates its description once.
template <class T>
class RecordBuilder {
 public:
  // The described record type.
  using Record = T;

  // Starts the description of T into `info`.
  explicit RecordBuilder(TypeInfo& info) : info_(info) { info_.name = UnqualifiedTypeName<T>(); }

  // Sets the record's type name (XML element name; lower-cased, the YAML key of a nested part) when
  // it differs from the C++ type name.
  RecordBuilder& name(std::string_view typeName) {
    info_.name = typeName;
    return *this;
  }
  // Adds an ordinary member, named after the member itself, with its tag text.
  template <auto M>
  RecordBuilder& field(std::string_view tag) {
    return add<M>(std::string(MemberName<M>()), tag, false);
  }
  // Adds an ordinary member whose name in the record formats cannot be a C++ name (a German field
  // name with umlauts, say), with its tag text.
  template <auto M>
  RecordBuilder& renamedField(std::string_view memberName, std::string_view tag) {
    return add<M>(std::string(memberName), tag, false);
  }
  // Adds an embedded part (a record included by value) with its tag text.
  template <auto M>
  RecordBuilder& part(std::string_view tag = {}) {
    using P = typename MemberOf<decltype(M)>::type;
    return add<M>(TypeInfoOf<P>().name, tag, true);
  }

 private:
  template <class P>
  struct MemberOf;
  template <class C, class F>
  struct MemberOf<F C::*> {
    using type = F;
  };

  template <auto M>
  RecordBuilder& add(std::string memberName, std::string_view tag, bool embedded) {
    using F = typename MemberOf<decltype(M)>::type;
    static_assert(sizeof(M) == sizeof(std::ptrdiff_t), "a data member pointer holds the member's offset");
    Member m;
    m.name = std::move(memberName);
    m.offset = static_cast<std::size_t>(std::bit_cast<std::ptrdiff_t>(M));
    m.tag = StructTag(tag);
    if (!m.tag.Problem().empty()) {
      info_.descriptionProblems.push_back(core::Sprintf("member %s: %s", m.name, m.tag.Problem()));
    }
    m.embedded = embedded;
    m.type = &TypeInfoOf<F>;
    m.access = [](void* record) -> void* { return &(static_cast<T*>(record)->*M); };
    info_.members.push_back(std::move(m));
    return *this;
  }

  TypeInfo& info_;
};

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<List<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsTextMap : std::false_type {};
template <class T>
struct IsTextMap<std::map<std::string, T>> : std::true_type {};

template <class T>
void FillValue(TypeInfo& t) {
  using Tr = core::ValueTraits<T>;
  t.kind = Kind::Value;
  t.name = std::string(Tr::Name);
  t.noun = Tr::Noun;
  t.text = [](const void* p) { return std::string(Tr::Text(*static_cast<const T*>(p))); };
  if constexpr (requires(const T& v) {
                  { v.String() } -> std::convertible_to<std::string>;
                }) {
    t.display = [](const void* p) { return std::string(static_cast<const T*>(p)->String()); };
  } else {
    t.display = t.text;
  }
  if constexpr (requires(const T& v) {
                  { Tr::TOML(v) } -> std::convertible_to<nlohmann::json>;
                }) {
    t.toml = [](const void* p) { return nlohmann::json(Tr::TOML(*static_cast<const T*>(p))); };
  }
  t.appendJSON = [](std::string& out, const void* p) { Tr::AppendJSON(out, *static_cast<const T*>(p)); };
  t.yaml = [](const void* p) { return nlohmann::json(Tr::YAML(*static_cast<const T*>(p))); };
  t.xml = [](const void* p) { return std::string(Tr::XML(*static_cast<const T*>(p))); };
  if constexpr (requires(const T& v) {
                  { Tr::XMLTree(v) } -> std::convertible_to<nlohmann::json>;
                }) {
    t.xmlTree = [](const void* p) { return nlohmann::json(Tr::XMLTree(*static_cast<const T*>(p))); };
  }
  if constexpr (requires(T & v, const nlohmann::json& tree) {
                  { Tr::ReadXMLTree(v, tree) } -> std::same_as<core::Status>;
                }) {
    t.readXMLTree = [](void* p, const nlohmann::json& tree) { return Tr::ReadXMLTree(*static_cast<T*>(p), tree); };
  }
  t.readJSON = [](void* p, const core::JsonToken& tok) { return Tr::ReadJSON(*static_cast<T*>(p), tok); };
  t.readYAML = [](void* p, const core::YamlToken& tok) { return Tr::ReadYAML(*static_cast<T*>(p), tok); };
  t.readXML = [](void* p, std::string_view s) { return Tr::ReadXML(*static_cast<T*>(p), s); };
  t.readText = [](void* p, std::string_view s) { return Tr::ReadText(*static_cast<T*>(p), s); };
  t.isEmpty = [](const void* p) { return Tr::IsEmpty(*static_cast<const T*>(p)); };
}

template <class T>
void FillNumber(TypeInfo& t) {
  using N = std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
  t.bits = static_cast<int>(sizeof(T) * 8);
  if constexpr (std::is_floating_point_v<N>) {
    t.kind = Kind::Float;
    t.name = core::PrintedTypeName<N>();
    t.loadFloat = [](const void* p) { return static_cast<double>(*static_cast<const T*>(p)); };
    t.storeFloat = [](void* p, double v) { *static_cast<T*>(p) = static_cast<T>(v); };
  } else if constexpr (std::is_signed_v<N>) {
    t.kind = Kind::Int;
    t.name = core::PrintedTypeName<N>();
    t.loadInt = [](const void* p) { return static_cast<std::int64_t>(*static_cast<const T*>(p)); };
    t.storeInt = [](void* p, std::int64_t v) {
      if (v < std::numeric_limits<N>::min() || v > std::numeric_limits<N>::max()) return false;
      *static_cast<T*>(p) = static_cast<T>(v);
      return true;
    };
  } else {
    t.kind = Kind::Uint;
    t.name = core::PrintedTypeName<N>();
    t.loadUint = [](const void* p) { return static_cast<std::uint64_t>(*static_cast<const T*>(p)); };
    t.storeUint = [](void* p, std::uint64_t v) {
      if (v > std::numeric_limits<N>::max()) return false;
      *static_cast<T*>(p) = static_cast<T>(v);
      return true;
    };
  }
}

template <class T>
void FillList(TypeInfo& t) {
  using E = typename T::value_type;
  t.kind = Kind::List;
  t.name = "[]" + TypeInfoOf<E>().name;
  t.element = &TypeInfoOf<E>;
  t.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
  t.listAt = [](const void* p, std::size_t i) -> const void* { return &(*static_cast<const T*>(p))[i]; };
  t.listAppend = [](void* p) -> void* { return &static_cast<T*>(p)->emplace_back(); };
  t.listReserve = [](void* p, std::size_t n) { static_cast<T*>(p)->reserve(n); };
  if constexpr (IsList<T>::value) {
    t.listIsNull = [](const void* p) { return static_cast<const T*>(p)->IsNull(); };
    t.listSetEmpty = [](void* p) { static_cast<T*>(p)->SetEmpty(); };
  } else {
    t.listIsNull = [](const void*) { return false; };
    t.listSetEmpty = [](void* p) { static_cast<T*>(p)->clear(); };
  }
}

template <class T>
void FillRecord(TypeInfo& t) {
  t.kind = Kind::Record;
  RecordBuilder<T> builder(t);
  describe(builder);
  if constexpr (requires(const T& r) {
                  { r.GetID() } -> std::convertible_to<std::string>;
                }) {
    t.getID = [](const void* p) { return std::string(static_cast<const T*>(p)->GetID()); };
  }
  if constexpr (requires(const T& r, IValidationContext& ctx) { r.Validate(ctx); }) {
    t.validate = [](const void* p, IValidationContext& ctx) { static_cast<const T*>(p)->Validate(ctx); };
  }
}

template <class T>
void Fill(TypeInfo& t) {
  t.byteSize = sizeof(T);
  t.byteAlign = alignof(T);
  t.clear = [](void* p) { *static_cast<T*>(p) = T{}; };
  if constexpr (std::same_as<T, bool>) {
    t.kind = Kind::Bool;
    t.name = "bool";
  } else if constexpr (core::ValueType<T>) {
    FillValue<T>(t);
  } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
    FillNumber<T>(t);
  } else if constexpr (std::same_as<T, std::string>) {
    t.kind = Kind::String;
    t.name = "string";
  } else if constexpr (std::same_as<T, nlohmann::json>) {
    t.kind = Kind::Any;
    t.name = "interface {}";
  } else if constexpr (IsOptional<T>::value || IsRef<T>::value) {
    using E = std::remove_cvref_t<decltype(*std::declval<T&>())>;
    t.kind = IsOptional<T>::value ? Kind::Optional : Kind::Ref;
    t.element = &TypeInfoOf<E>;
    t.name = "*" + TypeInfoOf<E>().name;
    t.boxGet = [](const void* p) -> const void* {
      const T& box = *static_cast<const T*>(p);
      return box.has_value() ? &*box : nullptr;
    };
    t.boxEmplace = [](void* p) -> void* { return &static_cast<T*>(p)->emplace(); };
  } else if constexpr (IsList<T>::value || IsVector<T>::value) {
    FillList<T>(t);
  } else if constexpr (IsTextMap<T>::value) {
    using E = typename T::mapped_type;
    t.kind = Kind::Map;
    t.element = &TypeInfoOf<E>;
    t.name = "map[string]" + TypeInfoOf<E>().name;
    t.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
    t.mapForEach = [](const void* p, void* ctx, void (*fn)(void*, const std::string&, const void*)) {
      for (const auto& [k, v] : *static_cast<const T*>(p)) fn(ctx, k, &v);
    };
    t.mapEmplace = [](void* p, const std::string& key) -> void* { return &(*static_cast<T*>(p))[key]; };
  } else {
    FillRecord<T>(t);
  }
}

}  // namespace detail

// The description of T (built once, on first use, and shared afterwards).
template <class T>
const TypeInfo& TypeInfoOf() {
  static const TypeInfo info(&detail::Fill<T>);
  return info;
}

// A read-only view of `value`.
template <class T>
ConstView View(const T& value) {
  return ConstView{&TypeInfoOf<T>(), &value};
}

// A writable view of `value`.
template <class T>
MutView MutableView(T& value) {
  return MutView{&TypeInfoOf<T>(), &value};
}

// Calls `fn(key, value)` for each entry of a map value, in ascending key order.
template <class F>
void ForEachEntry(ConstView map, F&& fn) {
  map.type->mapForEach(map.data, &fn, [](void* ctx, const std::string& key, const void* value) {
    (*static_cast<std::remove_reference_t<F>*>(ctx))(key, value);
  });
}

// The mistakes in the description of `type` and of every record reachable from it: malformed tags,
// tag keys the record formats do not know, a record without a name, members left out of the
// description (a gap between described members, or a record larger than its described members).
std::vector<std::string> DescriptionProblems(const TypeInfo& type);

// Follows optional values and references to what they hold; no value when one is absent.
ConstView Deref(ConstView v);

// The record type the elements of the list type `list` hold, directly or in a reference or an
// optional value; null when `list` is no list or its elements hold no record.
const TypeInfo* ListRecordType(const TypeInfo& list);

// The kind name of a type as the writers' errors name it ("string", "int", "map", "slice", "struct", "ptr",
// "interface").
std::string KindName(const TypeInfo& type);

// The name of a type without a package prefix ("types.Time" gives "Time").
std::string_view ShortTypeName(const TypeInfo& type);

}  // namespace dz::recordio

// Declares the description of the record type `Ns::Type`, in the record's header at global scope:
// its describe function, and the one instantiation of its TypeInfoOf that DZ_DESCRIBE_RECORD makes,
// so that files using the record do not build its description again.
#define DZ_DECLARE_RECORD(Ns, Type)                      \
  namespace Ns {                                         \
  void describe(::dz::recordio::RecordBuilder<Type>& b); \
  }                                                      \
  extern template const ::dz::recordio::TypeInfo& ::dz::recordio::TypeInfoOf<Ns::Type>()

// Starts the description of `Ns::Type` in the record's own source file, at global scope; the body of
// its describe function (with the builder `b`) follows. Instantiates the record's TypeInfoOf once.
#define DZ_DESCRIBE_RECORD(Ns, Type)                                               \
  template const ::dz::recordio::TypeInfo& ::dz::recordio::TypeInfoOf<Ns::Type>(); \
  void Ns::describe(::dz::recordio::RecordBuilder<Ns::Type>& b)
