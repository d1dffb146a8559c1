#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace dz::client {

// Largest identifier cache file that is read; a larger one counts as unreadable.
inline constexpr std::size_t kMaxIDCacheBytes = 64u << 20;

// The identifier cache file of a server and a resource: "<server>.<resource>.idcache" in `dir`,
// `server` being the server's cache name (its host, and its port when the URL gives one).
std::filesystem::path IDCacheFilePath(const std::filesystem::path& dir, std::string_view server,
                                      std::string_view resource);

// Reads a cache file: one JSON array of texts. A missing, oversized or undecodable file is an error.
core::Result<std::vector<std::string>> ReadIDCacheFile(const std::filesystem::path& path);

// The cache file's content for `ids`: the sorted, duplicate-free, non-empty texts as one compact
// JSON array (with "<", ">" and "&" escaped) and a line end.
std::string IDCacheText(std::vector<std::string> ids);

// Merges the identifiers that `next` hands out, one a call until it gives nothing, into the
// cache file: the identifiers already there (none when it cannot be read) and the new ones are
// written as IDCacheText, through a temporary file renamed over the old one; a file that already
// holds them all in order is left as it is. Writers of one configuration folder take turns, so
// that no merge loses another's identifiers.
core::Status MergeIntoIDCacheFile(const std::filesystem::path& path,
                                  const std::function<std::optional<std::string>()>& next);

// Merges `ids` into the cache file as above.
core::Status MergeIntoIDCacheFile(const std::filesystem::path& path, const std::vector<std::string>& ids);

// Resolves a prefix among `ids` (in their order): an identifier equal to the prefix wins at once;
// else the one identifier that begins with it; the prefix itself when none does; two or more fail
// with "prefix '%s' is ambiguous (matches: %s, %s)" naming the first two.
core::Result<std::string> MatchIDPrefix(const std::vector<std::string>& ids, std::string_view prefix);

// Whether `prefix` may begin an identifier that `ids` lack, so that fresher identifiers are worth
// asking for: none of `ids` begins with it and it is shorter than the longest of them.
bool PrefixMayNameAnUnlistedID(const std::vector<std::string>& ids, std::string_view prefix);

}  // namespace dz::client
