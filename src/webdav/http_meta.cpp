/*
 * Builds and reads the HTTP metadata that goes on WebDAV responses: entity tags from file info,
 * HTTP dates, media types chosen by file extension, and status reason phrases. Each function is a
 * lookup or conversion with no shared state.
 */
#include "webdav/http_meta.h"

#include <array>
#include <utility>

#include "core/fmt.h"
#include "core/types/time_layout.h"
#include "core/unicode.h"

namespace dz::webdav {

std::string EntityTag(const FileInfo& info) {
  // A non-empty content hash is used as is, inside quotes. An empty one falls through to the
  // size-and-time form, so the tag is never a bare pair of quotes.
  if (info.ContentHash && !info.ContentHash->empty()) return "\"" + *info.ContentHash + "\"";
  // Seconds, nanoseconds and size are written in lower-case hex and joined by dashes, so a change
  // to the modification time or to the size changes the tag. A 255-byte file gives a tag ending in
  // "-ff".
  return core::Sprintf("\"%x-%x-%x\"", info.ModTime.Unix(), info.ModTime.Nanosecond(), info.Size);
}

std::string FormatHttpDate(const core::Time& time) { return time.Format(core::kLayoutHTTP); }

std::optional<core::Time> ParseHttpDate(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Surrounding whitespace is tolerated. The 29-character form is then checked by position only,
  // and the weekday name is never compared with the date.
  text = core::TrimSpace(text);
  // "Sun, 04 Aug 2024 08:15:30 GMT": fixed positions.
  if (text.size() != 29 || text[3] != ',' || text[4] != ' ' || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
      text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT") {
    return std::nullopt;
  }
  // Reads width digits starting at offset at. Any non-digit gives -1, which the range checks below
  // reject.
  auto number = [&](std::size_t at, std::size_t width) -> int {
    int n = 0;
    for (std::size_t i = at; i < at + width; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      n = n * 10 + (text[i] - '0');
    }
    return n;
  };
  int month = 0;
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (text.substr(8, 3) == kMonths[i]) month = static_cast<int>(i) + 1;
  }
  // For the example above, offsets 5, 12, 17, 20 and 23 give day 4, year 2024, hour 8, minute 15
  // and second 30, and the month loop gives 8 for "Aug".
  const int day = number(5, 2), year = number(12, 4), hour = number(17, 2), minute = number(20, 2),
            second = number(23, 2);
  if (month == 0 || day < 1 || day > 31 || year < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 60) {
    return std::nullopt;
  }
  return core::Time::FromCivil(year, month, day, hour, minute, second, 0);
}

std::string_view ContentTypeFor(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes = {{
      {".csv", "text/csv; charset=utf-8"},
      {".json", "application/json"},
      {".yaml", "application/yaml"},
      {".yml", "application/yaml"},
      {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {".xml", "application/xml"},
      {".txt", "text/plain; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".pdf", "application/pdf"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
  }};
  const std::size_t dot = name.rfind('.');
  // The dot must lie in the last path segment, so "v1.2/readme" has no extension. Lower-casing
  // makes "REPORT.CSV" get the CSV type.
  if (dot != std::string_view::npos && name.find('/', dot) == std::string_view::npos) {
    const std::string extension = core::ToLower(name.substr(dot));
    for (const auto& [ext, type] : kTypes) {
      if (ext == extension) return type;
    }
  }
  return "application/octet-stream";
}

std::string_view StatusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 409:
      return "Conflict";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 507:
      return "Insufficient Storage";
    default:
      return "Unknown";
  }
}

}  // namespace dz::webdav
