#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/types/time.h"
#include "webdav/file_system.h"

namespace dz::webdav {

// The quoted entity tag of a file: from its content hash when the file system gives one,
// otherwise from its size and modification time.
std::string EntityTag(const FileInfo& info);

// A time as an HTTP date in GMT: "Sun, 04 Aug 2024 08:15:30 GMT".
std::string FormatHttpDate(const core::Time& time);

// Reads an HTTP date in its preferred form ("Sun, 04 Aug 2024 08:15:30 GMT"); absent for
// anything else, which conditional requests then ignore.
std::optional<core::Time> ParseHttpDate(std::string_view text);

// The media type served for a file name, by its extension.
std::string_view ContentTypeFor(std::string_view name);

// The reason phrase of a status code ("Not Found"); "Unknown" for codes without one.
std::string_view StatusText(int status);

}  // namespace dz::webdav
