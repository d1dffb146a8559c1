/*
 * Renders typed values as JSON text by switching on each TypeInfo kind and recursing into list
 * elements, record fields and map entries. AppendRecord writes the fields that KeyedFields lists
 * for JSON. IndentJSON reformats compact output without parsing it again. AppendIndentedJSON
 * applies it item by item to a non-empty list, so that a TextSpill can take the output after each
 * item. ToJSON and ToIndentedJSON wrap the two appenders into a Result.
 */
#include "recordio/json_writer.h"

#include <algorithm>
#include <cmath>

#include "core/fmt.h"
#include "core/types/json_text.h"
#include "recordio/buffer_reserve.h"
#include "recordio/emptiness.h"
#include "recordio/key_plan.h"
#include "recordio/number_text.h"

namespace dz::recordio {
namespace {

core::Status AppendRecord(std::string& out, const TypeInfo& type, const void* record) {
  out += '{';
  bool first = true;
  for (const KeyedField& f : KeyedFields(type, Format::JSON)) {
    const ConstView member{&f.Type(), f.Of(record)};
    // An omitEmpty member that IsOmittable finds empty is skipped, so first tracks fields actually
    // written, not fields visited.
    if (f.omitEmpty && IsOmittable(member, false)) continue;
    if (!first) out += ',';
    first = false;
    core::AppendJSONString(out, f.key);
    out += ':';
    // On failure the object is left unclosed in out and the error goes up unchanged.
    if (auto st = AppendJSON(out, member); !st) return st;
  }
  out += '}';
  return {};
}

}  // namespace

core::Status AppendJSONFloat(std::string& out, double v, int bits) {
  // NaN and the infinities have no JSON form, so they fail instead of being written.
  if (!std::isfinite(v)) return core::Fail(core::Errorf("json: unsupported value: %v", v));
  core::AppendJSONFloat(out, v, bits);
  return {};
}

core::Status AppendJSON(std::string& out, ConstView value, TextSpill* spill) {
  // A view that tests false is written as null.
  if (!value) {
    out += "null";
    return {};
  }
  const TypeInfo& t = *value.type;
  switch (t.kind) {
    case Kind::Bool:
      out += *static_cast<const bool*>(value.data) ? "true" : "false";
      return {};
    case Kind::Int:
      AppendInteger(out, t.loadInt(value.data));
      return {};
    case Kind::Uint:
      AppendInteger(out, t.loadUint(value.data));
      return {};
    case Kind::Float:
      return AppendJSONFloat(out, t.loadFloat(value.data), t.bits);
    case Kind::String:
      core::AppendJSONString(out, *static_cast<const std::string*>(value.data));
      return {};
    case Kind::Value:
      t.appendJSON(out, value.data);
      return {};
    case Kind::Record:
      return AppendRecord(out, t, value.data);
    case Kind::Optional:
    case Kind::Ref: {
      // An absent optional and a null reference both come out as null; otherwise the held value is
      // written with the element type.
      const void* held = t.boxGet(value.data);
      if (held == nullptr) {
        out += "null";
        return {};
      }
      return AppendJSON(out, ConstView{&t.element(), held});
    }
    case Kind::List: {
      if (t.listIsNull(value.data)) {
        out += "null";
        return {};
      }
      out += '[';
      const std::size_t n = t.size(value.data);
      for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out += ',';
        const std::size_t before = out.size();
        if (auto st = AppendJSON(out, ConstView{&t.element(), t.listAt(value.data, i)}); !st) return st;
        // Only this level gets the spill, because nested calls pass none. The spill is therefore
        // offered the output after each top-level element.
        if (spill != nullptr) {
          if (auto st = spill->Offer(out); !st) return st;
        } else if (i == 0) {
          // Without a spill, the first element's size plus one for its comma is given to
          // ReserveForItems as the estimate for all n. For example, a 9-byte first item in a list
          // of 100 gives 10 per item.
          ReserveForItems(out, out.size() - before + 1, n);
        }
      }
      out += ']';
      return {};
    }
    case Kind::Map: {
      out += '{';
      bool first = true;
      core::Status status;
      ForEachEntry(value, [&](const std::string& key, const void* item) {
        // ForEachEntry cannot be stopped from inside the callback, so after the first failure the
        // remaining entries are passed over.
        if (!status) return;
        if (!first) out += ',';
        first = false;
        core::AppendJSONString(out, key);
        out += ':';
        status = AppendJSON(out, ConstView{&t.element(), item});
      });
      if (!status) return status;
      out += '}';
      return {};
    }
    case Kind::Any:
      core::AppendJSONValue(out, *static_cast<const nlohmann::json*>(value.data));
      return {};
  }
  return {};
}

std::string IndentJSON(std::string_view compact, std::string_view indent) {
  std::string out;
  out.reserve(compact.size() + compact.size() / 2);
  std::string margin = "\n";  // a line break and the indentation of the current depth
  bool needIndent = false;
  // Whitespace between tokens is dropped and rebuilt from margin. With a two-blank indent,
  // {"a":[1,2]} becomes { on one line, "a": [ two blanks in, 1, and 2 four blanks in, ] two blanks
  // in, and } at the left edge.
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        break;
      case '{':
      case '[':
        // needIndent is set only right after an opening bracket, so a nested opener that is a
        // first element starts a new line; after ',' the margin is already written.
        if (needIndent) out += margin;
        out += c;
        margin += indent;
        needIndent = true;
        break;
      case '}':
      case ']':
        margin.resize(margin.size() - indent.size());
        // If needIndent is still set, nothing came after the opener, so an empty container stays
        // on one line as [] or {}.
        if (needIndent) {
          needIndent = false;
        } else {
          out += margin;
        }
        out += c;
        break;
      case ',':
        out += c;
        out += margin;
        break;
      case ':':
        // Whitespace is dropped in every case, and the one blank after a colon is written here.
        out += ": ";
        break;
      default: {
        if (needIndent) {
          out += margin;
          needIndent = false;
        }
        if (c != '"') {
          out += c;
          break;
        }
        // Copy the whole string, escapes included, up to its closing quote.
        std::size_t end = i + 1;
        while (end < compact.size() && compact[end] != '"') end += compact[end] == '\\' ? 2 : 1;
        // If the string has no closing quote, or a final backslash pushes end past the text, end
        // is clamped to the last byte so the copy stays inside compact.
        end = std::min(end, compact.size() - 1);
        out.append(compact, i, end - i + 1);
        i = end;
      }
    }
  }
  return out;
}

core::Result<std::string> ToJSON(ConstView value) {
  std::string out;
  // On failure the partly written text is discarded and only the error is returned.
  if (auto st = AppendJSON(out, value); !st) return core::Fail(st.error());
  return out;
}

core::Status AppendIndentedJSON(std::string& out, ConstView value, TextSpill* spill) {
  const TypeInfo* t = value ? value.type : nullptr;
  // A null view, a non-list, a null list and an empty list are all indented whole; only a list
  // with items is built item by item.
  if (t == nullptr || t->kind != Kind::List || t->listIsNull(value.data) || t->size(value.data) == 0) {
    std::string compact;
    if (auto st = AppendJSON(compact, value); !st) return st;
    out += IndentJSON(compact);
    return {};
  }
  // Item by item: an item one level down is indented as on its own, each line two blanks further.
  const std::size_t n = t->size(value.data);
  std::string compact;
  for (std::size_t i = 0; i < n; ++i) {
    compact.clear();
    if (auto st = AppendJSON(compact, ConstView{&t->element(), t->listAt(value.data, i)}); !st) return st;
    // Each item starts on its own line two blanks in, and the loop below adds the same two blanks
    // after every newline inside it.
    out += i == 0 ? "[\n  " : ",\n  ";
    const std::string item = IndentJSON(compact);
    for (const char c : item) {
      out += c;
      if (c == '\n') out += "  ";
    }
    // The spill is offered out after each whole item, so a long list never has to be held whole.
    if (spill != nullptr) {
      if (auto st = spill->Offer(out); !st) return st;
    }
  }
  out += "\n]";
  return {};
}

core::Result<std::string> ToIndentedJSON(ConstView value) {
  std::string out;
  if (auto st = AppendIndentedJSON(out, value); !st) return core::Fail(st.error());
  return out;
}

}  // namespace dz::recordio
