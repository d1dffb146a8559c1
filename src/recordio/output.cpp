#include "recordio/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/fmt.h"
#include "core/output.h"
#include "core/unicode.h"
#include "recordio/csv_writer.h"
#include "recordio/json_writer.h"
#include "recordio/xlsx_writer.h"
#include "recordio/xml_writer.h"
#include "recordio/yaml_writer.h"

namespace dz::recordio {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

using Renderer = core::Result<std::string> (*)(ConstView);

// The encoder of a format (exact spellings only), or nullptr for an unknown format.
Renderer RendererFor(std::string_view format) {
  if (format == "csv") return [](ConstView v) { return ToCSV(v); };
  if (format == "xlsx") return [](ConstView v) { return ToXLSX(v); };
  if (format == "json") return [](ConstView v) { return ToJSON(v); };
  if (format == "jsonp" || format == "pjson" || format == "jsonpretty" || format == "prettyjson") return ToIndentedJSON;
  if (format == "xml") return [](ConstView v) { return ToXML(v); };
  if (format == "yaml" || format == "yml" || format == "human" || format == "wide") {
    return [](ConstView v) { return ToYAML(v); };
  }
  return nullptr;
}

core::Status WriteFile(const std::string& fileName, std::string_view bytes) {
  const int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return core::Fail(core::Errorf("open %s: %s", fileName, std::string_view(std::strerror(errno))));
  auto written = core::WriteAllBytes(fd, bytes);
  const int closed = close(fd);
  if (!written) return written;
  if (closed != 0) return core::Fail(core::Errorf("close %s: %s", fileName, std::string_view(std::strerror(errno))));
  return {};
}

}  // namespace

std::string GuessFormatByExtension(std::string_view format, std::string_view fileName) {
  if (fileName.empty() || (format != "human" && format != "wide" && !format.empty())) return std::string(format);
  const std::size_t stop = fileName.find_last_of("./\\");
  if (stop == std::string_view::npos || fileName[stop] != '.') return std::string(format);
  const std::string ext = core::ToLower(fileName.substr(stop + 1));
  if (ext == "csv" || ext == "xml" || ext == "json" || ext == "xlsx" || ext == "yaml") return ext;
  if (ext == "yml") return "yaml";
  return std::string(format);
}

core::Status WriteOutput(ConstView value, std::string_view format, std::string_view fileName) {
  const std::string chosen = fileName.empty() ? std::string(format) : GuessFormatByExtension(format, fileName);
  const Renderer render = RendererFor(chosen);
  if (render == nullptr) return core::Fail(core::Errorf("unknown format: %s", chosen));
  auto bytes = render(value);
  if (!bytes) return core::Fail(core::Errorf("error serializing: %w", bytes.error()));
  if (!fileName.empty()) {
    if (chosen == "csv" && !bytes->starts_with(kByteOrderMark)) bytes->insert(0, kByteOrderMark);
    if (auto st = WriteFile(std::string(fileName), *bytes); !st) {
      return core::Fail(core::Errorf("error writing file %s: %w", fileName, st.error()));
    }
    return {};
  }
  if (chosen == "xlsx") {
    return core::Fail(core::NewError("error writing to stdout: binary format cannot be written to stdout"));
  }
  if (auto st = core::WriteAllBytes(STDOUT_FILENO, *bytes); !st) {
    return core::Fail(core::Errorf("error writing to stdout: %w", st.error()));
  }
  return {};
}

}  // namespace dz::recordio
