#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "recordio/csv_rows.h"

namespace dz::webdav {

// The rows of cells that an office program's default text import reads from CSV `text`: cells
// split at ",", ";" and tab, a row per line (CR LF, LF or CR), a double quote at a cell's start
// quoting up to the next one that is not doubled, line breaks included. Nothing when a quote
// leaves the reading in doubt: one never closed, or one closed before other text than a separator
// or a line end.
std::optional<std::vector<recordio::CSVRow>> OfficeImportRows(std::string_view text);

// Whether an office program that opens `bytes`, saved in `format`, with its default import reads
// the cells this program reads from them, and stores them again as they are: always for formats
// other than "csv"; for CSV when OfficeImportRows gives the rows and cells that
// recordio::ReadCSVCells gives (rows without any filled cell, and empty cells at a row's end,
// aside) and no cell holds a number in exponent form that the import's scientific format shows
// rounded (ScientificFormRounds: an office program stores "9.87654321098766E+018" it opened as
// "9.88E+18").
bool OfficeReadsCellsAlike(std::string_view format, std::string_view bytes);

}  // namespace dz::webdav
