/*
 * Renders a described value as a TOML document. ShapeOf sorts each member into absent, inline,
 * table or array of tables. TomlPrinter::Table writes the inline members as `key = value` lines
 * first, then recurses into sub-tables and arrays of tables under dotted headers; the shared
 * `path` vector gets a push before each step and a pop after it. Values of Kind::Any, which are
 * JSON, take the parallel route through JsonTable and InlineJson. ToTOML unwraps the top value and
 * accepts only a table, or a list of records whose array is named after the record type.
 */
#include "recordio/toml_writer.h"

#include <utility>
#include <vector>

#include "core/fmt.h"
#include "recordio/buffer_reserve.h"
#include "recordio/key_plan.h"
#include "recordio/number_text.h"

namespace dz::recordio {
namespace {

void AppendString(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (b < 0x20 || b == 0x7F) {
          out += core::Sprintf("\\u%04X", static_cast<unsigned>(b));
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void AppendKey(std::string& out, std::string_view key) {
  // Starts false for an empty key, so "" is quoted, because a bare key needs at least one
  // character.
  bool bare = !key.empty();
  for (char c : key) {
    bare = bare && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-');
  }
  if (bare) {
    out += key;
  } else {
    // A key with any character outside A-Z, a-z, 0-9, '_' and '-' is quoted: "first name" is
    // written as "first name" in quotes.
    AppendString(out, key);
  }
}

void AppendFloat(std::string& out, double v, int bits) {
  // A 32-bit value is formatted from a float rather than from the widened double.
  std::string s = bits == 32 ? core::Sprintf("%v", static_cast<float>(v)) : core::Sprintf("%v", v);
  // Maps the formatter's infinity and NaN spellings onto TOML's inf, -inf and nan.
  if (s == "+Inf") {
    s = "inf";
  } else if (s == "-Inf") {
    s = "-inf";
  } else if (s == "NaN") {
    s = "nan";
  } else if (s.find_first_of(".e") == std::string::npos) {
    s += ".0";
  }
  out += s;
}

// How a member is laid out: as `key = value`, as a [table] or as [[array of tables]].
enum class Shape { Absent, Inline, Table, TableArray };

bool IsTableLike(const nlohmann::json& j) { return j.is_object(); }

Shape ShapeOf(ConstView v) {
  const TypeInfo& t = *v.type;
  switch (t.kind) {
    case Kind::Optional:
    case Kind::Ref: {
      const ConstView held = Deref(v);
      // Follows every nested box, and an empty box anywhere makes the member absent.
      return held ? ShapeOf(held) : Shape::Absent;
    }
    case Kind::Record:
    case Kind::Map:
      return Shape::Table;
    case Kind::List: {
      // A null List is left out, but a set empty list stays inline as [].
      if (t.listIsNull(v.data)) return Shape::Absent;
      const Kind e = t.element().kind;
      // The second element() is reached only for a Ref or Optional element, which always has an
      // element type.
      const bool records = e == Kind::Record ||
                           ((e == Kind::Ref || e == Kind::Optional) && (t.element().element().kind == Kind::Record));
      // Only a non-empty list of records becomes [[...]]; an empty one is written inline.
      return records && t.size(v.data) > 0 ? Shape::TableArray : Shape::Inline;
    }
    case Kind::Any: {
      const auto& j = *static_cast<const nlohmann::json*>(v.data);
      if (j.is_null()) return Shape::Absent;
      if (IsTableLike(j)) return Shape::Table;
      // An empty JSON array, or one with any non-object item, stays inline.
      if (j.is_array() && !j.empty()) {
        bool allObjects = true;
        for (const auto& item : j) allObjects = allObjects && IsTableLike(item);
        if (allObjects) return Shape::TableArray;
      }
      return Shape::Inline;
    }
    case Kind::Bool:
    case Kind::Int:
    case Kind::Uint:
    case Kind::Float:
    case Kind::String:
    case Kind::Value:
      return Shape::Inline;
  }
  // Every Kind returns inside the switch.
  std::unreachable();
}

class TomlPrinter {
 public:
  explicit TomlPrinter(std::string& out) : out_(out) {}

  // Writes the body of a table (record, map or JSON object) whose header path is `path`.
  void Table(ConstView v, std::vector<std::string>& path) {
    // Callers may pass a boxed table; the check in ShapeOf guarantees the box holds a value here.
    v = Deref(v);
    std::vector<std::pair<std::string, ConstView>> entries;
    const TypeInfo& t = *v.type;
    if (t.kind == Kind::Record) {
      for (const KeyedField& f : KeyedFields(t, Format::TOML))
        entries.emplace_back(f.key, ConstView{&f.Type(), f.Of(v.data)});
    } else if (t.kind == Kind::Map) {
      // Map entries come in ascending key order, so the output is deterministic.
      ForEachEntry(v, [&](const std::string& key, const void* item) {
        entries.emplace_back(key, ConstView{&t.element(), item});
      });
    } else {
      JsonTable(*static_cast<const nlohmann::json*>(v.data), path);
      return;
    }
    // TOML binds each `key = value` to the last header above it, so all plain values must come
    // before the first sub-table header. Absent members are skipped in both passes.
    for (const auto& [key, member] : entries) {
      if (ShapeOf(member) != Shape::Inline) continue;
      AppendKey(out_, key);
      out_ += " = ";
      Inline(member);
      out_ += '\n';
    }
    for (const auto& [key, member] : entries) {
      const Shape shape = ShapeOf(member);
      if (shape == Shape::Table) {
        path.push_back(key);
        Header(path, false);
        Table(member, path);
        path.pop_back();
      } else if (shape == Shape::TableArray) {
        path.push_back(key);
        const ConstView list = Deref(member);
        if (list.type->kind == Kind::Any) {
          for (const auto& item : *static_cast<const nlohmann::json*>(list.data)) {
            Header(path, true);
            JsonTable(item, path);
          }
        } else {
          TableArray(list, path);
        }
        path.pop_back();
      }
    }
  }

  // Writes every record of a list as one [[path]] table.
  void TableArray(ConstView list, std::vector<std::string>& path) {
    const TypeInfo& t = *list.type;
    const std::size_t n = t.size(list.data);
    for (std::size_t i = 0; i < n; ++i) {
      const ConstView item = Deref(ConstView{&t.element(), t.listAt(list.data, i)});
      if (!item) continue;
      const std::size_t before = out_.size();
      Header(path, true);
      Table(item, path);
      // Only after the first item is its byte count passed with `n` to ReserveForItems; if item 0
      // is absent, nothing is reserved.
      if (i == 0) ReserveForItems(out_, out_.size() - before, n);
    }
  }

 private:
  void JsonTable(const nlohmann::json& j, std::vector<std::string>& path) {
    for (const auto& [key, item] : j.items()) {
      // Nulls are dropped; objects and arrays of objects wait for the second pass, which puts them
      // under headers.
      if (item.is_null() || IsTableLike(item) || (ShapeOf(View(item)) == Shape::TableArray)) continue;
      AppendKey(out_, key);
      out_ += " = ";
      InlineJson(item);
      out_ += '\n';
    }
    for (const auto& [key, item] : j.items()) {
      if (IsTableLike(item)) {
        path.push_back(key);
        Header(path, false);
        JsonTable(item, path);
        path.pop_back();
      } else if (ShapeOf(View(item)) == Shape::TableArray) {
        path.push_back(key);
        for (const auto& entry : item) {
          Header(path, true);
          JsonTable(entry, path);
        }
        path.pop_back();
      }
    }
  }

  void Header(const std::vector<std::string>& path, bool array) {
    // A blank line separates each header from what came before, except at the start of the
    // document.
    if (!out_.empty()) out_ += '\n';
    out_ += array ? "[[" : "[";
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (i > 0) out_ += '.';
      // Segments are quoted as needed: path {"a", "b c"} as an array gives [[a."b c"]].
      AppendKey(out_, path[i]);
    }
    out_ += array ? "]]\n" : "]\n";
  }

  void Inline(ConstView v) {
    const TypeInfo& t = *v.type;
    switch (t.kind) {
      case Kind::Bool:
        out_ += *static_cast<const bool*>(v.data) ? "true" : "false";
        return;
      case Kind::Int:
        AppendInteger(out_, t.loadInt(v.data));
        return;
      case Kind::Uint:
        AppendInteger(out_, t.loadUint(v.data));
        return;
      case Kind::Float:
        AppendFloat(out_, t.loadFloat(v.data), t.bits);
        return;
      case Kind::String:
        AppendString(out_, *static_cast<const std::string*>(v.data));
        return;
      case Kind::Value:
        // A value type supplies a TOML value only when it is not text (a number, say); otherwise
        // its text form is quoted.
        if (t.toml != nullptr) {
          InlineJson(t.toml(v.data));
        } else {
          AppendString(out_, t.text(v.data));
        }
        return;
      case Kind::Any:
        InlineJson(*static_cast<const nlohmann::json*>(v.data));
        return;
      case Kind::Optional:
      case Kind::Ref:
        if (const ConstView held = Deref(v)) Inline(held);
        return;
      case Kind::List: {
        out_ += '[';
        bool first = true;
        const std::size_t n = t.size(v.data);
        for (std::size_t i = 0; i < n; ++i) {
          const ConstView item{&t.element(), t.listAt(v.data, i)};
          // Absent elements are skipped, so a list of optionals holding one empty value is written
          // with one item fewer.
          if (ShapeOf(item) == Shape::Absent) continue;
          if (!first) out_ += ", ";
          first = false;
          Inline(item);
        }
        out_ += ']';
        return;
      }
      case Kind::Map:
      case Kind::Record: {
        out_ += '{';
        bool first = true;
        const auto member = [&](std::string_view key, ConstView item) {
          if (ShapeOf(item) == Shape::Absent) return;
          out_ += first ? " " : ", ";
          first = false;
          AppendKey(out_, key);
          out_ += " = ";
          Inline(item);
        };
        if (t.kind == Kind::Map) {
          ForEachEntry(v, [&](const std::string& key, const void* item) {
            member(key, ConstView{&t.element(), item});
          });
        } else {
          for (const KeyedField& f : KeyedFields(t, Format::TOML)) member(f.key, ConstView{&f.Type(), f.Of(v.data)});
        }
        // A table with no present members is written as "{}", otherwise as "{ a = 1, b = 2 }".
        out_ += first ? "}" : " }";
        return;
      }
    }
  }

  void InlineJson(const nlohmann::json& j) {
    switch (j.type()) {
      case nlohmann::json::value_t::boolean:
        out_ += j.get<bool>() ? "true" : "false";
        return;
      case nlohmann::json::value_t::number_integer:
        AppendInteger(out_, j.get<std::int64_t>());
        return;
      case nlohmann::json::value_t::number_unsigned:
        AppendInteger(out_, j.get<std::uint64_t>());
        return;
      case nlohmann::json::value_t::number_float:
        AppendFloat(out_, j.get<double>(), 64);
        return;
      case nlohmann::json::value_t::string:
        AppendString(out_, j.get_ref<const std::string&>());
        return;
      case nlohmann::json::value_t::array: {
        out_ += '[';
        bool first = true;
        for (const auto& item : j) {
          if (item.is_null()) continue;
          if (!first) out_ += ", ";
          first = false;
          InlineJson(item);
        }
        out_ += ']';
        return;
      }
      case nlohmann::json::value_t::object: {
        out_ += '{';
        bool first = true;
        for (const auto& [key, item] : j.items()) {
          if (item.is_null()) continue;
          out_ += first ? " " : ", ";
          first = false;
          AppendKey(out_, key);
          out_ += " = ";
          InlineJson(item);
        }
        out_ += first ? "}" : " }";
        return;
      }
      // Null and other JSON types write nothing; their containers skip nulls beforehand.
      default:
        return;
    }
  }

  // The printer appends to the caller's string and does not own it.
  std::string& out_;
};

}  // namespace

core::Result<std::string> ToTOML(ConstView value) {
  std::string out;
  value = Deref(value);
  // An absent top-level value yields an empty document, not an error.
  if (!value) return out;
  TomlPrinter printer(out);
  std::vector<std::string> path;
  switch (ShapeOf(value)) {
    case Shape::Table:
      printer.Table(value, path);
      return out;
    case Shape::TableArray:
      if (value.type->kind == Kind::List) {
        const TypeInfo* record = &value.type->element();
        // ShapeOf gives TableArray only for records held directly or in one box, so a single step
        // reaches the record type.
        if (record->kind != Kind::Record) record = &record->element();
        // The array is named after the record: a record named "model.Client" gives [[Client]].
        path.emplace_back(ShortTypeName(*record));
        printer.TableArray(value, path);
        return out;
      }
      break;
    default:
      break;
  }
  // Also reached for a JSON array of objects at the top, whose shape is TableArray but whose kind
  // is not List.
  return core::Fail(core::Errorf("toml: cannot write a %s as a document; it needs a record, a map or a list of records",
                                 KindName(*value.type)));
}

}  // namespace dz::recordio
