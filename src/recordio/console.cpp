#include "recordio/console.h"

#include <unistd.h>
#include <utility>

#include <algorithm>
#include <string_view>

#include "core/fmt.h"
#include "core/i18n.h"
#include "core/output.h"
#include "core/terminal_text.h"
#include "core/unicode.h"
#include "recordio/formats.h"
#include "recordio/yaml_writer.h"

namespace dz::recordio {
namespace {

// The label of a column: the catalogue text of its lower-cased, underscored name,
// or the name in title case when the catalogue has none.
std::string ColumnLabel(std::string_view tag) {
  std::string key(tag);
  std::replace(key.begin(), key.end(), ' ', '_');
  key = core::ToLower(key);
  std::string label = core::i18n::Tl(core::i18n::DefaultLanguage(), key);
  return label == key ? core::TitleWords(tag) : label;
}

// Appends `text` left-aligned in a column of `width` (filled by characters), then two blanks.
void AppendCell(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  const std::size_t runes = core::RuneCount(text);
  if (runes < width) out.append(width - runes, ' ');
  out += "  ";
}

// The text of a record's cell in a console column, in `cell`: a record's text must neither steer
// the terminal it is shown on nor reorder what it shows.
const std::string& CellText(std::string& cell, ConstView record, const FieldPath& column) {
  cell.clear();
  appendRowValue(cell, record, column);
  core::EscapeDisplayedTextInPlace(cell);
  return cell;
}

// The texts of a shortened column, one after another, cut to the shortest prefix that keeps them
// apart.
struct ShortenedColumn {
  std::string text;
  std::vector<std::size_t> ends;
  std::size_t keep = 0;

  // Finds the prefix length from all texts.
  void Shorten() {
    std::vector<std::string_view> texts;
    texts.reserve(ends.size());
    for (std::size_t r = 0; r < ends.size(); ++r) texts.push_back(Raw(r));
    keep = minUniquePrefixLength(std::move(texts));
  }
  // Text r as shown, in `cell`.
  const std::string& Cell(std::string& cell, std::size_t r) const {
    cell.assign(Raw(r).substr(0, keep));
    core::EscapeDisplayedTextInPlace(cell);
    return cell;
  }

 private:
  std::string_view Raw(std::size_t r) const {
    const std::size_t start = r == 0 ? 0 : ends[r - 1];
    return std::string_view(text).substr(start, ends[r] - start);
  }
};

core::Status WriteList(ConstView list, std::string& out, const TagKeys& keys, bool header, TextSpill* spill) {
  const TypeInfo& t = *list.type;
  const bool generic = t.kind == Kind::Any;
  const std::size_t n = generic ? static_cast<const nlohmann::json*>(list.data)->size() : t.size(list.data);
  if (n == 0) return core::Fail(core::NewError("empty slice"));
  std::vector<FieldPath> columns;
  if (!generic) {
    const TypeInfo* record = &t.element();
    if (record->kind == Kind::Optional || record->kind == Kind::Ref) record = &record->element();
    columns = getTaggedFieldPaths(*record, keys);
  }
  if (columns.empty()) return core::Fail(core::NewError("no matching tags found"));

  std::vector<std::string> labels;
  labels.reserve(columns.size());
  for (const FieldPath& c : columns) labels.push_back(ColumnLabel(c.Tag));
  const auto recordAt = [&](std::size_t r) { return Deref(ConstView{&t.element(), t.listAt(list.data, r)}); };

  // Cells are rendered twice, once to measure the columns and once to write them, so that a large
  // list is never held as a table of texts. Only a shortened column keeps its texts (in one
  // buffer), because its length depends on all of them.
  std::vector<ShortenedColumn> shortened(columns.size());
  std::vector<std::size_t> widths(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) widths[c] = labels[c].size();
  std::string cell;
  for (std::size_t r = 0; r < n; ++r) {
    const ConstView record = recordAt(r);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].Shorten) {
        appendRowValue(shortened[c].text, record, columns[c]);
        shortened[c].ends.push_back(shortened[c].text.size());
        continue;
      }
      widths[c] = std::max(widths[c], CellText(cell, record, columns[c]).size());
    }
  }
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (!columns[c].Shorten) continue;
    shortened[c].Shorten();
    for (std::size_t r = 0; r < n; ++r) widths[c] = std::max(widths[c], shortened[c].Cell(cell, r).size());
  }

  if (header) {
    for (std::size_t c = 0; c < columns.size(); ++c) AppendCell(out, labels[c], widths[c]);
    out += '\n';
  }
  for (std::size_t r = 0; r < n; ++r) {
    const ConstView record = recordAt(r);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string& text = columns[c].Shorten ? shortened[c].Cell(cell, r) : CellText(cell, record, columns[c]);
      AppendCell(out, text, widths[c]);
    }
    out += '\n';
    if (spill != nullptr) {
      if (auto st = spill->Offer(out); !st) return st;
    }
  }
  return {};
}

core::Status WriteRecord(ConstView record, std::string& out, const TagKeys& keys, bool header) {
  const std::vector<FieldPath> columns = getTaggedFieldPaths(*record.type, keys);
  if (columns.empty()) return core::Fail(core::NewError("no matching tags found"));
  for (std::size_t c = 0; c < columns.size(); ++c) {
    std::string value = printableValue(getFieldByPath(record, columns[c].Path));
    core::EscapeDisplayedTextInPlace(value);
    if (header) {
      out += ColumnLabel(columns[c].Tag);
      out += ": ";
      out += value;
      out += '\n';
    } else {
      if (c > 0) out += ' ';
      out += value;
    }
  }
  if (!header) out += '\n';
  return {};
}

// The kind name of a generic JSON value as the tagged-output error names it ("map", "slice", ...).
std::string_view AnyKindName(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      return "invalid";
    case nlohmann::json::value_t::boolean:
      return "bool";
    case nlohmann::json::value_t::string:
      return "string";
    case nlohmann::json::value_t::object:
      return "map";
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::binary:
      return "slice";
    default:
      return "float64";
  }
}

}  // namespace

std::size_t minUniquePrefixLength(std::vector<std::string_view> sorted) {
  if (sorted.empty()) return 0;
  std::sort(sorted.begin(), sorted.end());
  std::size_t longest = 0;
  for (std::string_view s : sorted) longest = std::max(longest, s.size());
  if (longest < 2) return longest;
  // Two texts need a prefix one longer than their common prefix; in sorted order the
  // longest common prefix of any pair is found between neighbours.
  std::size_t needed = 2;
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const std::string_view a = sorted[i - 1];
    const std::string_view b = sorted[i];
    if (a == b) return longest;
    const std::size_t common =
        static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    needed = std::max(needed, common + 1);
  }
  return std::min(needed, longest);
}

core::Status writeTagged(ConstView value, std::string& out, const TagKeys& keys, bool header, TextSpill* spill) {
  if (!value) return core::Fail(core::NewError("unsupported type invalid for tagged output"));
  const TypeInfo& t = *value.type;
  switch (t.kind) {
    case Kind::Optional:
    case Kind::Ref: {
      const ConstView held = Deref(value);
      if (!held || held.type->kind != Kind::Record) {
        return core::Fail(core::NewError("unsupported type for tagged output"));
      }
      return WriteRecord(held, out, keys, header);
    }
    case Kind::List:
      return WriteList(value, out, keys, header, spill);
    case Kind::Record:
    case Kind::Value:
      return WriteRecord(value, out, keys, header);
    case Kind::Any: {
      const auto& j = *static_cast<const nlohmann::json*>(value.data);
      if (j.is_array()) return WriteList(value, out, keys, header, spill);
      return core::Fail(core::Errorf("unsupported type %s for tagged output", AnyKindName(j)));
    }
    case Kind::Bool:
    case Kind::Int:
    case Kind::Uint:
    case Kind::Float:
    case Kind::String:
    case Kind::Map:
      return core::Fail(core::Errorf("unsupported type %s for tagged output", KindName(t)));
  }
  std::unreachable();
}

core::Result<std::string> ToTagged(ConstView value, const TagKeys& keys, bool header) {
  std::string out;
  if (auto st = writeTagged(value, out, keys, header); !st) return core::Fail(st.error());
  return out;
}

core::Status Print(ConstView value, std::string_view format) {
  const std::string name = core::ToLower(format);
  const RecordFormat* chosen = FindFormat(name, FormatUse::Console);
  if (chosen == nullptr) return core::Fail(core::Errorf("unknown output format: %s", name));
  if (chosen->print != nullptr) {
    // Written as it is rendered: a large list never stands whole in memory beside its records.
    TextSpill spill([](std::string_view text) { return core::WriteAllBytes(STDOUT_FILENO, text); });
    std::string out;
    if (auto st = chosen->print(value, out, spill); !st) return st;
    return spill.Finish(out);
  }
  auto bytes = chosen->write(value);
  if (!bytes) return core::Fail(bytes.error());
  return core::WriteAllBytes(STDOUT_FILENO, *bytes);
}

void PrettyPrint(const nlohmann::json& object) {
  std::string text = JSONToYAML(object);
  text += '\n';
  (void)core::WriteAllBytes(STDOUT_FILENO, text);
}

}  // namespace dz::recordio
