#pragma once

// The column names and written header rows of a record type, for header tests.

#include <zip.h>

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

// The bytes of one part of a workbook ("xl/worksheets/sheet1.xml"); empty when missing.
inline std::string WorkbookPart(const std::string& workbook, const char* name) {
  zip_error_t error;
  zip_source_t* source = zip_source_buffer_create(workbook.data(), workbook.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) return {};
  std::string text;
  if (zip_file_t* file = zip_fopen(archive, name, 0)) {
    char buf[4096];
    for (zip_int64_t n; (n = zip_fread(file, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    zip_fclose(file);
  }
  zip_close(archive);
  return text;
}

}  // namespace dz::model::testing
