#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace dz::webdav {

// The canonical form of a slash-separated name: rooted, no empty, "." or ".." elements (".."
// never climbs above the root) and no trailing slash; "/" for the root.
std::string CleanPath(std::string_view name);

// Whether a decoded URL path names a folder by its form: its last element is empty (it ends in a
// slash), "." or "..". CleanPath drops that form, so it must be asked before.
bool NamesFolder(std::string_view urlPath);

// The folder that holds `path` (a clean path); the root is its own parent.
std::string ParentPath(std::string_view path);

// The last element of a clean path; empty for the root.
std::string_view BaseName(std::string_view path);

// `dir` and one more element, as a clean path.
std::string JoinPath(std::string_view dir, std::string_view name);

// Whether the clean path `path` is `root` itself or lies inside it.
bool IsWithin(std::string_view path, std::string_view root);

// Decodes the percent escapes of a URL path ("+" stays "+"). Fails on a malformed escape and on
// an encoded NUL, which no name may hold.
core::Result<std::string> DecodeUrlPath(std::string_view encoded);

// A clean path as a URL path: every byte but letters, digits, "-._~" and "/" is percent-encoded.
std::string EncodeUrlPath(std::string_view path);

}  // namespace dz::webdav
