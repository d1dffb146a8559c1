#pragma once

// Reads one part of a workbook's archive, to look at the XML a writer produced.

#include <zip.h>

#include <string>

namespace dz::recordio::testing {

// The bytes of one part of a workbook ("xl/worksheets/sheet1.xml"); empty when it is missing.
inline std::string WorkbookPart(const std::string& workbook, const char* name) {
  zip_error_t error;
  zip_source_t* source = zip_source_buffer_create(workbook.data(), workbook.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    return {};
  }
  std::string text;
  if (zip_file_t* file = zip_fopen(archive, name, 0)) {
    char buf[4096];
    for (zip_int64_t n; (n = zip_fread(file, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    zip_fclose(file);
  }
  zip_close(archive);
  return text;
}

}  // namespace dz::recordio::testing
