/*
 * Decides how conditional and Range headers shape a response. EvaluatePreconditions maps a
 * resource's entity tag and modification time to Proceed, NotModified or Failed, and uses
 * ETagListMatches for tag lists. SelectRange maps a Range header and a file size to the bytes to
 * send.
 */
#include "webdav/conditional.h"

#include <charconv>

#include "core/unicode.h"
#include "webdav/http_meta.h"

namespace dz::webdav {

namespace {

// Strips the weak marker so that weak comparison sees only the opaque part: W/"a" and "a" both
// become "a".
std::string_view Opaque(std::string_view tag) { return tag.starts_with("W/") ? tag.substr(2) : tag; }

// A decimal number of at most 18 digits, or absent.
std::optional<std::int64_t> Number(std::string_view text) {
  // Eighteen decimal digits stay below the int64 maximum, so from_chars cannot overflow. The end
  // check refuses trailing text such as "12x".
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace

bool ETagListMatches(std::string_view list, std::string_view etag, bool weak) {
  list = core::TrimSpace(list);
  if (list == "*") return true;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view tag = core::TrimSpace(list.substr(0, comma));
    // Strong comparison needs both tags strong and equal. Weak comparison drops W/ from both, so
    // W/"a" matches "a" only when weak is true.
    if (weak ? Opaque(tag) == Opaque(etag) : (!tag.starts_with("W/") && !etag.starts_with("W/") && tag == etag)) {
      return true;
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

bool NamesEntityTag(std::string_view ifNoneMatch, std::string_view etag) {
  return core::TrimSpace(ifNoneMatch) != "*" && ETagListMatches(ifNoneMatch, etag, true);
}

Precondition EvaluatePreconditions(const ConditionalHeaders& headers, const std::optional<FileInfo>& info, bool safe) {
  const std::string etag = info ? EntityTag(*info) : std::string();
  // Dates compare in whole seconds, the resolution HTTP dates have.
  const std::int64_t modified = info ? info->ModTime.Unix() : 0;
  if (headers.IfMatch) {
    const bool any = core::TrimSpace(*headers.IfMatch) == "*";
    // A missing resource fails If-Match even for "*". A folder passes only with "*", because tag
    // lists are compared for files only.
    if (!info || !(any || (!info->IsDir && ETagListMatches(*headers.IfMatch, etag, false)))) {
      return Precondition::Failed;
    }
  } else if (headers.IfUnmodifiedSince && info) {
    if (auto since = ParseHttpDate(*headers.IfUnmodifiedSince); since && modified > since->Unix()) {
      return Precondition::Failed;
    }
  }
  if (headers.IfNoneMatch) {
    const bool matches = info && (core::TrimSpace(*headers.IfNoneMatch) == "*" ||
                                  (!info->IsDir && ETagListMatches(*headers.IfNoneMatch, etag, true)));
    // A match makes GET and HEAD answer 304 and every other method answer 412.
    if (matches) return safe ? Precondition::NotModified : Precondition::Failed;
  } else if (headers.IfModifiedSince && info && safe) {
    // Example: modified 1000 and since 1000 gives NotModified, while since 999 proceeds.
    if (auto since = ParseHttpDate(*headers.IfModifiedSince); since && modified <= since->Unix()) {
      return Precondition::NotModified;
    }
  }
  return Precondition::Proceed;
}

RangeSelection SelectRange(std::string_view header, std::int64_t size) {
  RangeSelection whole;
  header = core::TrimSpace(header);
  if (!header.starts_with("bytes=")) return whole;
  const std::string_view range = core::TrimSpace(header.substr(6));
  if (range.find(',') != std::string_view::npos) return whole;
  const std::size_t dash = range.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view first = core::TrimSpace(range.substr(0, dash));
  const std::string_view last = core::TrimSpace(range.substr(dash + 1));
  RangeSelection out;
  if (first.empty()) {
    auto suffix = Number(last);
    if (!suffix) return whole;
    if (*suffix == 0 || size == 0) return RangeSelection{.Unsatisfiable = true};
    // Suffix form on a file of 1000 bytes: "-100" gives offset 900 and length 100, and "-2000"
    // gives the whole file from offset 0.
    out.Offset = *suffix >= size ? 0 : size - *suffix;
  } else {
    auto start = Number(first);
    if (!start) return whole;
    std::int64_t end = size - 1;
    if (!last.empty()) {
      auto stop = Number(last);
      if (!stop || *stop < *start) return whole;
      // An end past the file is clamped: "900-1999" on 1000 bytes gives offset 900 and length 100.
      // A start at or past the size is unsatisfiable, which includes "0-" on an empty file.
      end = std::min(*stop, size - 1);
    }
    if (*start >= size) return RangeSelection{.Unsatisfiable = true};
    out.Offset = *start;
    out.Length = end - *start + 1;
    out.Partial = true;
    return out;
  }
  out.Length = size - out.Offset;
  out.Partial = true;
  return out;
}

}  // namespace dz::webdav
