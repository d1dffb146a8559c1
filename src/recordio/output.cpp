/*
 * Chooses an output format by name or file extension, renders a value with it and delivers the
 * bytes to a file or standard output. Without a file name, a format that has a print function
 * streams through a TextSpill; otherwise the whole rendering is built first, a file gets the
 * format's leading mark, and a binary format is refused on standard output.
 */
#include "recordio/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/fmt.h"
#include "core/output.h"
#include "core/unicode.h"
#include "recordio/formats.h"
#include "recordio/text_spill.h"

namespace dz::recordio {
namespace {

core::Status WriteFile(const std::string& fileName, std::string_view bytes) {
  const int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return core::Fail(core::Errorf("open %s: %s", fileName, std::string_view(std::strerror(errno))));
  auto written = core::WriteAllBytes(fd, bytes);
  // The descriptor is closed even when writing failed; a write error is reported ahead of a close
  // error.
  const int closed = close(fd);
  if (!written) return written;
  if (closed != 0) return core::Fail(core::Errorf("close %s: %s", fileName, std::string_view(std::strerror(errno))));
  return {};
}

// Writes a rendering to standard output as it comes: a large list is never held whole.
core::Status StreamToStdout(const RecordFormat& encoding, ConstView value) {
  bool writeFailed = false;
  TextSpill spill([&](std::string_view text) {
    core::Status st = core::WriteAllBytes(STDOUT_FILENO, text);
    // The flag tells whether the most recent write to standard output failed, which picks between
    // the writing and the serializing wording of the error.
    writeFailed = !st;
    return st;
  });
  std::string out;
  core::Status st = encoding.print(value, out, spill);
  if (st) st = spill.Finish(out);
  if (!st)
    return core::Fail(core::Errorf(writeFailed ? "error writing to stdout: %w" : "error serializing: %w", st.error()));
  return {};
}

}  // namespace

std::string GuessFormatByExtension(std::string_view format, std::string_view fileName) {
  if (fileName.empty() || (format != "human" && format != "wide" && !format.empty())) return std::string(format);
  // Searching for '/' and '\\' too means a dot in a directory name, as in "out.d/report", is not
  // taken as an extension; "Report.CSV" looks up "csv".
  const std::size_t stop = fileName.find_last_of("./\\");
  if (stop == std::string_view::npos || fileName[stop] != '.') return std::string(format);
  const RecordFormat* named = FindFormat(core::ToLower(fileName.substr(stop + 1)), FormatUse::Extension);
  return std::string(named != nullptr ? named->name : format);
}

core::Status WriteOutput(ConstView value, std::string_view format, std::string_view fileName) {
  const std::string chosen = fileName.empty() ? std::string(format) : GuessFormatByExtension(format, fileName);
  const RecordFormat* encoding = FindFormat(chosen, FormatUse::Export);
  if (encoding == nullptr) return core::Fail(core::Errorf("unknown format: %s", chosen));
  if (fileName.empty() && encoding->print != nullptr) return StreamToStdout(*encoding, value);
  auto bytes = encoding->write(value);
  if (!bytes) return core::Fail(core::Errorf("error serializing: %w", bytes.error()));
  if (!fileName.empty()) {
    // The mark is added only when the rendering does not already start with it, so it is never
    // doubled.
    if (!bytes->starts_with(encoding->fileMark)) bytes->insert(0, encoding->fileMark);
    if (auto st = WriteFile(std::string(fileName), *bytes); !st) {
      return core::Fail(core::Errorf("error writing file %s: %w", fileName, st.error()));
    }
    return {};
  }
  if (encoding->binary) {
    return core::Fail(core::NewError("error writing to stdout: binary format cannot be written to stdout"));
  }
  if (auto st = core::WriteAllBytes(STDOUT_FILENO, *bytes); !st) {
    return core::Fail(core::Errorf("error writing to stdout: %w", st.error()));
  }
  return {};
}

}  // namespace dz::recordio
