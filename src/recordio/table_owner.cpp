#include "recordio/table_owner.h"

#include <algorithm>

#include "recordio/csv_reader.h"
#include "recordio/xlsx_reader.h"

namespace dz::recordio {

namespace {

// The column of the records' identifier, which the tables of every resource have.
constexpr std::string_view kIdentifier = "id";

// How many of `headers` name a column of `columns` other than the identifier.
std::size_t OwnColumns(const std::vector<std::string>& headers, const ColumnMap& columns) {
  return std::ranges::count_if(headers, [&](const std::string& header) {
    const std::string column = resolveFieldName(header, columns);
    return column != kIdentifier && columns.contains(column);
  });
}

// The non-blank `headers` that name no column of `columns`, in their order.
std::vector<std::string> UnknownColumns(const std::vector<std::string>& headers, const ColumnMap& columns) {
  std::vector<std::string> unknown;
  for (const std::string& header : headers) {
    if (!header.empty() && !columns.contains(resolveFieldName(header, columns))) unknown.push_back(header);
  }
  return unknown;
}

}  // namespace

void TableOwners::Add(std::string name, const TypeInfo& record) {
  owners_.push_back(Owner{std::move(name), TableColumns(record, {"csv"}), TableColumns(record, {"xlsx", "csv"})});
}

std::optional<ForeignColumns> TableOwners::Foreign(std::string_view name, std::string_view format,
                                                   std::string_view bytes) const {
  core::Result<std::vector<std::string>> headers = core::Fail(core::NewError("no table"));
  if (format == "csv") headers = ReadCSVHeaderNames(bytes);
  if (format == "xlsx") headers = ReadXLSXHeaderNames(bytes);
  if (!headers || headers->empty()) return std::nullopt;
  const auto columnsOf = [&](const Owner& owner) -> const ColumnMap& {
    return format == "csv" ? owner.Csv : owner.Xlsx;
  };
  const auto own = std::ranges::find(owners_, name, &Owner::Name);
  if (own == owners_.end()) return std::nullopt;
  const std::size_t ownCount = OwnColumns(*headers, columnsOf(*own));
  // The resource most of whose columns the table has, if any; the table's own on a tie.
  const Owner* best = ownCount > 0 ? &*own : nullptr;
  std::size_t most = ownCount;
  for (const Owner& owner : owners_) {
    const std::size_t count = OwnColumns(*headers, columnsOf(owner));
    if (count > most) {
      best = &owner;
      most = count;
    }
  }
  if (best == &*own) return std::nullopt;
  return ForeignColumns{best == nullptr ? std::string() : best->Name, UnknownColumns(*headers, columnsOf(*own))};
}

}  // namespace dz::recordio
