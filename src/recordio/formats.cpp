/*
 * Holds the table of record formats. Each RecordFormat row binds a name, its accepted spellings
 * with bit sets of uses, a whole-value writer, an optional reader, the reader's name for errors, a
 * file mark, a binary flag and an optional writer that renders record by record. FindFormat and
 * IsBinaryFormat search the spellings of every row in table order. A spelling may appear in
 * several rows with different uses, and the use passed to FindFormat decides which row it names.
 */
#include "recordio/formats.h"

#include "recordio/console.h"
#include "recordio/csv_reader.h"
#include "recordio/csv_writer.h"
#include "recordio/json_reader.h"
#include "recordio/json_writer.h"
#include "recordio/toml_writer.h"
#include "recordio/xlsx_reader.h"
#include "recordio/xlsx_writer.h"
#include "recordio/xml_reader.h"
#include "recordio/xml_writer.h"
#include "recordio/yaml_reader.h"
#include "recordio/yaml_writer.h"

namespace dz::recordio {
namespace {

constexpr unsigned kConsole = FormatUse::Console;
constexpr unsigned kExport = FormatUse::Export;
constexpr unsigned kImport = FormatUse::Import;
constexpr unsigned kServe = FormatUse::Serve;
constexpr unsigned kExtension = FormatUse::Extension;
// Each use is a separate bit, so a spelling's `uses` is tested by intersection with the asked use.
constexpr unsigned kEverywhere = kConsole | kExport | kImport | kServe | kExtension;

// The spellings of each format and where each is accepted. The console forms are Print's alone;
// an export writes "human" and "wide" as YAML and knows no TOML; an import does not take
// "prettyjson" (and guesses the format for "human" and the empty name, see ReadInputInto); the
// serve bridge has files in four formats only.
constexpr FormatSpelling kHumanNames[] = {{"human", kConsole}};
// "wide", like "human", is also listed under YAML with the export bit. So the same word finds the
// console row when asked for Console and the YAML row when asked for Export.
constexpr FormatSpelling kWideNames[] = {{"wide", kConsole}};
constexpr FormatSpelling kListNames[] = {{"list", kConsole}};
constexpr FormatSpelling kQuietNames[] = {{"quiet", kConsole}};
constexpr FormatSpelling kJSONNames[] = {{"json", kEverywhere}};
constexpr FormatSpelling kIndentedJSONNames[] = {{"jsonp", kConsole | kExport | kImport},
                                                 {"pjson", kConsole | kExport | kImport},
                                                 {"jsonpretty", kConsole | kExport | kImport},
                                                 {"prettyjson", kConsole | kExport}};
constexpr FormatSpelling kYAMLNames[] = {
    {"yaml", kEverywhere}, {"yml", kConsole | kExport | kImport | kExtension}, {"human", kExport}, {"wide", kExport}};
constexpr FormatSpelling kTOMLNames[] = {{"toml", kConsole}};
constexpr FormatSpelling kXMLNames[] = {{"xml", kConsole | kExport | kImport | kExtension}};
constexpr FormatSpelling kCSVNames[] = {{"csv", kEverywhere}};
constexpr FormatSpelling kXLSXNames[] = {{"xlsx", kEverywhere}};

// The JSON reader of imports: a list is refused before it is built when its input cannot honestly
// hold that many records.
core::Status ReadJSON(MutView target, std::string_view bytes) {
  // Both JSON rows read through this function, so the indented spellings are read exactly like
  // "json".
  return ReadJSONInto(target, bytes, JSONReadOptions{.boundByInput = true});
}

// Each row: name, spellings, writer, reader, the reader's name in errors, file mark, binary and
// the writer that renders record by record.
constexpr RecordFormat kFormats[] = {
    {"human",
     kHumanNames,
     [](ConstView v) { return ToTagged(v, {"human"}, true); },
     nullptr,
     {},
     {},
     false,
     [](ConstView v, std::string& out, TextSpill& spill) { return writeTagged(v, out, {"human"}, true, &spill); }},
    {"wide",
     kWideNames,
     [](ConstView v) {
       // Keys are searched in order per member, so a member without a "wide" tag uses its "human"
       // one.
       return ToTagged(v, {"wide", "human"}, true);
     },
     nullptr,
     {},
     {},
     false,
     [](ConstView v, std::string& out, TextSpill& spill) {
       // The record-by-record writer uses the same key order as the whole-value writer, so both
       // give the same columns.
       return writeTagged(v, out, {"wide", "human"}, true, &spill);
     }},
    {"list",
     kListNames,
     [](ConstView v) { return ToTagged(v, {"list"}, true); },
     nullptr,
     {},
     {},
     false,
     [](ConstView v, std::string& out, TextSpill& spill) { return writeTagged(v, out, {"list"}, true, &spill); }},
    {"quiet",
     kQuietNames,
     [](ConstView v) { return ToTagged(v, {"quiet"}, false); },
     nullptr,
     {},
     {},
     false,
     [](ConstView v, std::string& out, TextSpill& spill) { return writeTagged(v, out, {"quiet"}, false, &spill); }},
    {"json",
     kJSONNames,
     [](ConstView v) { return ToJSON(v); },
     ReadJSON,
     "JSON",
     {},
     false,
     [](ConstView v, std::string& out, TextSpill& spill) { return AppendJSON(out, v, &spill); }},
    {"jsonp",
     kIndentedJSONNames,
     ToIndentedJSON,
     ReadJSON,
     "JSON",
     {},
     false,
     [](ConstView v, std::string& out, TextSpill& spill) { return AppendIndentedJSON(out, v, &spill); }},
    {"yaml",
     kYAMLNames,
     [](ConstView v) { return ToYAML(v); },
     [](MutView target, std::string_view bytes) { return ReadYAMLInto(target, bytes); },
     "YAML",
     {},
     false,
     [](ConstView v, std::string& out, TextSpill& spill) { return AppendYAML(out, v, &spill); }},
    {"toml", kTOMLNames, [](ConstView v) { return ToTOML(v); }, nullptr, {}, {}},
    {"xml",
     kXMLNames,
     [](ConstView v) { return ToXML(v); },
     [](MutView target, std::string_view bytes) { return ReadXMLInto(target, bytes); },
     "XML",
     {},
     false,
     [](ConstView v, std::string& out, TextSpill& spill) { return AppendXML(out, v, &spill); }},
    {"csv", kCSVNames, [](ConstView v) { return ToCSV(v); },
     [](MutView t, std::string_view bytes) { return ReadCSVInto(t, bytes, {}); }, "CSV", "\xEF\xBB\xBF", false,
     [](ConstView v, std::string& out, TextSpill& spill) {
       // Same defaults as ToCSV, including the refusal of an empty list, but with the spill given
       // to the writer.
       return ToCSVWriter(v, out, {"csv"}, EmptyTable::Refuse, &spill);
     }},
    {"xlsx",
     kXLSXNames,
     [](ConstView v) { return ToXLSX(v); },
     [](MutView t, std::string_view bytes) { return ReadXLSXInto(t, bytes, {}); },
     "XLSX",
     {},
     true},
};

}  // namespace

// The table is a static array, so the span and every pointer FindFormat returns stay valid for the
// program's run.
std::span<const RecordFormat> RecordFormats() { return kFormats; }

const RecordFormat* FindFormat(std::string_view spelling, unsigned use) {
  for (const RecordFormat& format : RecordFormats()) {
    for (const FormatSpelling& s : format.spellings) {
      // The first row in table order with a matching spelling and a shared use bit wins; e.g.
      // "human" under kExport skips the console row and finds YAML.
      if (s.text == spelling && (s.uses & use) != 0) return &format;
    }
  }
  return nullptr;
}

bool IsBinaryFormat(std::string_view spelling) {
  for (const RecordFormat& format : RecordFormats()) {
    for (const FormatSpelling& s : format.spellings) {
      // Use bits are not checked here, so a spelling counts as binary whatever use it was asked
      // for.
      if (s.text == spelling && format.binary) return true;
    }
  }
  // An unknown spelling counts as not binary.
  return false;
}

}  // namespace dz::recordio
