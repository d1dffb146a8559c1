#pragma once

// The column names and written header rows of a record type, for header tests.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "recordio/csv_writer.h"
#include "recordio/field_paths.h"
#include "recordio/json_writer.h"
#include "recordio/xlsx_rows.h"
#include "recordio/xlsx_writer.h"

namespace dz::model::testing {

// The column names of a record type under `keys`, in order.
template <class T>
std::vector<std::string> ColumnNames(const recordio::TagKeys& keys) {
  std::vector<std::string> names;
  for (const recordio::FieldPath& p : recordio::getTaggedFieldPaths(recordio::TypeInfoOf<T>(), keys)) {
    names.push_back(p.Tag);
  }
  return names;
}

// The first line of the CSV file of one default record, split at the separator.
template <class T>
std::vector<std::string> CSVHeader() {
  const std::string csv = recordio::ToCSV(std::vector<T>(1)).value();
  std::vector<std::string> cells;
  std::string cell;
  for (const char c : csv.substr(0, csv.find('\n'))) {
    if (c == ';') {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell += c;
    }
  }
  cells.push_back(cell);
  return cells;
}

// The first row of the XLSX workbook of one default record.
template <class T>
std::vector<std::string> XLSXHeader() {
  const std::string workbook = recordio::ToXLSX(std::vector<T>(1)).value();
  const recordio::Sheet sheet = recordio::ReadXLSXSheet(workbook).value();
  std::vector<std::string> header;
  if (sheet.Rows() == 0) return header;
  for (std::size_t i = 0; i < sheet.CellCount(0); ++i) header.emplace_back(sheet.Text(0, i));
  return header;
}

// The top-level keys of the JSON object of `record`, in written order.
template <class T>
std::vector<std::string> JSONKeys(const T& record) {
  std::vector<std::string> keys;
  const nlohmann::ordered_json object = nlohmann::ordered_json::parse(recordio::ToJSON(record).value());
  for (const auto& item : object.items()) {
    keys.push_back(item.key());
  }
  return keys;
}

}  // namespace dz::model::testing
