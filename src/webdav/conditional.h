#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "webdav/file_system.h"

namespace dz::webdav {

// The conditional request headers of a request (absent when not sent).
struct ConditionalHeaders {
  std::optional<std::string> IfMatch{};
  std::optional<std::string> IfNoneMatch{};
  std::optional<std::string> IfModifiedSince{};
  std::optional<std::string> IfUnmodifiedSince{};
};

// What the conditional request headers make of a request.
enum class Precondition {
  Proceed,      // carry on
  NotModified,  // answer 304 (GET and HEAD only)
  Failed,       // answer 412
};

// Evaluates If-Match, If-Unmodified-Since, If-None-Match and If-Modified-Since in that order
// against the resource (`info` absent when it does not exist). `safe` is true for GET and HEAD.
Precondition EvaluatePreconditions(const ConditionalHeaders& headers, const std::optional<FileInfo>& info, bool safe);

// Whether an entity-tag list ("*" or tags separated by commas) names `etag`; weak tags ("W/")
// match only when `weak` comparison is asked for.
bool ETagListMatches(std::string_view list, std::string_view etag, bool weak);

// Whether an If-None-Match list names `etag` itself, by weak comparison: "*" names no content in
// particular, so it tells nothing about which content a client holds.
bool NamesEntityTag(std::string_view ifNoneMatch, std::string_view etag);

// The part of a file a Range header asks for.
struct RangeSelection {
  // Whether a single satisfiable range was asked for (otherwise the whole file is served).
  bool Partial = false;
  // Whether the request asked only for bytes past the end (answer 416).
  bool Unsatisfiable = false;
  // The first byte and the number of bytes of a partial answer.
  std::int64_t Offset = 0;
  std::int64_t Length = 0;
};

// Reads a Range header ("bytes=0-99", "bytes=100-", "bytes=-100") for a file of `size` bytes.
// Malformed headers, other units and lists of several ranges select the whole file.
RangeSelection SelectRange(std::string_view header, std::int64_t size);

}  // namespace dz::webdav
