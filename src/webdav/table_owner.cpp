#include "webdav/table_owner.h"

#include <algorithm>

#include "core/fmt.h"
#include "recordio/csv_reader.h"
#include "recordio/xlsx_reader.h"
#include "webdav/file_system.h"

namespace dz::webdav {

namespace {

// The column of the records' identifier, which the tables of every resource have.
constexpr std::string_view kIdentifier = "id";

// How many of `headers` name a column of `columns` other than the identifier.
std::size_t OwnColumns(const std::vector<std::string>& headers, const recordio::ColumnMap& columns) {
  return std::ranges::count_if(headers, [&](const std::string& header) {
    const std::string column = recordio::resolveFieldName(header, columns);
    return column != kIdentifier && columns.contains(column);
  });
}

}  // namespace

void TableOwners::Add(std::string plural, const recordio::TypeInfo& record) {
  owners_.push_back(Owner{std::move(plural), recordio::TableColumns(record, {"csv"}),
                          recordio::TableColumns(record, {"xlsx", "csv"})});
}

core::Status TableOwners::Check(std::string_view plural, std::string_view format, std::string_view bytes) const {
  core::Result<std::vector<std::string>> headers = core::Fail(core::NewError("no table"));
  if (format == "csv") headers = recordio::ReadCSVHeaderNames(bytes);
  if (format == "xlsx") headers = recordio::ReadXLSXHeaderNames(bytes);
  if (!headers || std::ranges::all_of(*headers, [](const std::string& h) { return h.empty(); })) return {};
  const auto columnsOf = [&](const Owner& owner) -> const recordio::ColumnMap& {
    return format == "csv" ? owner.Csv : owner.Xlsx;
  };
  const auto own = std::ranges::find(owners_, plural, &Owner::Plural);
  if (own == owners_.end()) return {};
  const std::size_t ownCount = OwnColumns(*headers, columnsOf(*own));
  // The resource most of whose columns the table has, if any; the file's own on a tie.
  const Owner* best = ownCount > 0 ? &*own : nullptr;
  std::size_t most = ownCount;
  for (const Owner& owner : owners_) {
    const std::size_t count = OwnColumns(*headers, columnsOf(owner));
    if (count > most) {
      best = &owner;
      most = count;
    }
  }
  if (best == &*own) return {};
  if (best == nullptr) {
    return core::Fail(AsConflict(core::Errorf("the saved table holds no column of %s besides the identifier", plural)));
  }
  return core::Fail(
      AsConflict(core::Errorf("the saved table holds the columns of %s, not of %s", best->Plural, plural)));
}

}  // namespace dz::webdav
