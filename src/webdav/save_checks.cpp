/*
 * Checks saved record files before a save goes ahead, and each check returns an empty status when
 * it finds no fault or cannot read its input. RefuseRepeatedIds fails when an identifier appears
 * twice. RefuseCutLastCell reads the saved CSV and the base CSV with ReadHeaderAndLastRow. It
 * fails when the saved bytes end, without a line end, inside a cell that is a proper prefix of the
 * base cell in the same column.
 */
#include "webdav/save_checks.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/fmt.h"
#include "core/unicode.h"
#include "recordio/csv_reader.h"
#include "recordio/header_alias.h"
#include "recordio/table_reader.h"

namespace dz::webdav {

namespace {

// The cells of a CSV text's header (as they stand, and as column names of a record) and of its
// last row.
struct HeaderAndLastRow {
  std::vector<std::string> header;
  std::vector<std::string> names;
  std::vector<std::string> last;
};

// Reads `csv` for RefuseCutLastCell; nothing when it cannot be read or has no row after the header.
std::optional<HeaderAndLastRow> ReadHeaderAndLastRow(std::string_view csv, const recordio::ColumnMap& columns) {
  auto cells = recordio::ReadCSVCells(csv, {.refuseUnevenRows = true});
  // Row 0 is the header, so a header alone gives no last row.
  if (!cells || cells->rows.size() < 2) return std::nullopt;
  HeaderAndLastRow read;
  // `names` are resolved column names for matching, while `header` keeps the raw cell text for the
  // failure message.
  for (const std::string& name : recordio::HeaderNames(recordio::CSVTable(cells->rows), recordio::TableSource::CSV))
    read.names.push_back(recordio::resolveFieldName(name, columns));
  read.header = cells->rows.front();
  read.last = std::move(cells->rows.back());
  return read;
}

}  // namespace

core::Status RefuseRepeatedIds(std::span<const std::string> ids, const SavedMembers& members) {
  std::unordered_map<std::string_view, std::vector<std::size_t>> places;
  std::optional<std::string_view> first;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // Blank identifiers mark new records, so any number of them may repeat.
    if (ids[i].empty()) continue;
    std::vector<std::size_t>& at = places[ids[i]];
    at.push_back(i);
    // `first` takes the identifier whose second occurrence comes earliest: for ids a,b,b,a it is
    // b, seen again at index 2 before a at 3.
    if (at.size() == 2 && !first) first = ids[i];
  }
  if (!first) return {};
  return core::Fail(core::Errorf(
      "%s carry the same ID %s: a %s copied with its ID changes that record and makes no new one; clear the ID in "
      "the copy's %s so that it makes a new record",
      members.Places(places[*first]), *first, members.PlaceNoun(), members.PlaceNoun()));
}

core::Status RefuseCutLastCell(std::string_view saved, std::string_view baseRow, const recordio::TypeInfo& record,
                               std::string_view place) {
  // A trailing line end means the last row was written whole.
  if (saved.empty() || saved.ends_with('\n') || saved.ends_with('\r')) return {};
  // Bytes that end in a separator end after a cell: the last filled one before it is whole.
  if (saved.back() == recordio::SeparatorOf(recordio::FirstLineOf(saved))) return {};
  const recordio::ColumnMap columns = recordio::TableColumns(record, {"csv"});
  const auto file = ReadHeaderAndLastRow(saved, columns);
  const auto base = ReadHeaderAndLastRow(baseRow, columns);
  if (!file || !base) return {};
  // Cells beyond the header's names have no column to compare.
  const std::size_t width = std::min(file->last.size(), file->names.size());
  std::size_t cell = width;
  while (cell > 0 && core::TrimSpace(file->last[cell - 1]).empty()) --cell;
  if (cell == 0) return {};
  // The pre-decrement turns the count of leading cells into the last filled cell's index.
  const std::string& name = file->names[--cell];
  const auto column = std::ranges::find(base->names, name);
  if (name.empty() || !columns.contains(name) || column == base->names.end()) return {};
  const std::size_t at = static_cast<std::size_t>(column - base->names.begin());
  const std::string_view text = file->last[cell];
  const std::string_view earlier = at < base->last.size() ? std::string_view(base->last[at]) : std::string_view();
  // A cut read yields a shorter prefix: "Ber" against base "Berlin" fails, while equal or longer
  // text passes.
  if (earlier.size() <= text.size() || !earlier.starts_with(text)) return {};
  return core::Fail(core::Errorf(
      "%s ends without a line end inside its cell %s, which holds %s where the copy the file was made from holds "
      "%s, as a read cut short leaves it; read the file anew and make the changes there",
      place, core::TrimSpace(file->header[cell]), text, earlier));
}

}  // namespace dz::webdav
