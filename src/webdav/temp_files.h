#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/error.h"
#include "webdav/file_system.h"

namespace dz::webdav {

// Whether a name looks like a temporary, lock or backup file of an office application: it begins
// with "~$", "._", ".~lock.", "Word_" or "Excel_", contains ".tmp", ".temp" or ".sb-", or ends with
// ".bak", ".backup", "~" or ".TMP" (all case-sensitive).
bool IsExcelTempFile(std::string_view name);

// Whether a name is an office application's lock file (".~lock.<name>#" or "~$<name>"), which the
// application deletes itself when it closes the document.
bool IsOfficeLockFile(std::string_view name);

// Whether a name is exactly one path element: not empty, not "." or "..", and without "/", "\" or NUL.
bool IsSinglePathElement(std::string_view name);

// An error of a system call on a path ("open /x: No such file or directory") that wraps the file
// system's error kind for `errnum` (ErrNotExist, ErrExist, ErrPermission, ErrIsDir, ErrNotDir),
// or no kind when none fits.
core::Error SystemError(std::string_view op, std::string_view path, int errnum);

// Opens the file at `path` on disk with open flags and `mode`, as a handle whose writes may not take
// the file past `maxBytes` (such a write fails with ErrTooLarge and discards the file) and whose
// Close prints "[virtualfs] closed temp file: <path> (keeping for Excel rename)" and keeps the file.
// `writtenBy`, when set, learns the client that writes the handle (File::SaveFrom).
core::Result<std::unique_ptr<File>> OpenTempFile(const std::string& path, int flags, std::uint32_t mode,
                                                 std::size_t maxBytes,
                                                 std::function<void(const ClientIdentity&)> writtenBy = {});

// The metadata of the file at `path` on disk, under the name `name`.
core::Result<FileInfo> StatTempFile(const std::string& path, std::string_view name);

// Removes the file at `path` on disk.
core::Status RemoveTempFile(const std::string& path);

// The whole content of the file at `path` on disk; fails with ErrTooLarge above `maxBytes`.
core::Result<std::string> ReadTempFile(const std::string& path, std::size_t maxBytes);

}  // namespace dz::webdav
