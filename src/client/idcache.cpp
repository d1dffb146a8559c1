#include "client/idcache.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>

#include "client/private_file.h"
#include "core/fmt.h"
#include "core/types/json_text.h"
#include "recordio/json_reader.h"
#include "recordio/json_scan.h"
#include "recordio/read_input.h"

namespace dz::client {

namespace fs = std::filesystem;

fs::path IDCacheFilePath(const fs::path& dir, std::string_view server, std::string_view resource) {
  std::string name(server);
  name += '.';
  name += resource;
  name += ".idcache";
  return dir / name;
}

namespace {

// The text of a cache file, refused when missing or larger than a cache may be.
core::Result<std::string> ReadCacheText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return core::Fail(core::Errorf("open %s: no such file or not readable", path.string()));
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (!ec && size > kMaxIDCacheBytes) return core::Fail(core::Errorf("%s: file too large", path.string()));
  std::string text;
  if (auto st = recordio::AppendStream(in, text); !st) return core::Fail(st.error());
  if (text.size() > kMaxIDCacheBytes) return core::Fail(core::Errorf("%s: file too large", path.string()));
  return text;
}

// The identifier a JSON string token holds, or nothing when the token is no JSON string: the
// token's inside when it holds no escape, else its decoded text, which is put into `decoded`.
std::optional<std::string_view> TokenID(std::string_view token, std::string& decoded) {
  if (token.size() < 2 || token.front() != '"' || token.back() != '"') return std::nullopt;
  const std::string_view inner = token.substr(1, token.size() - 2);
  if (inner.find_first_of("\\\"") == std::string_view::npos &&
      std::ranges::none_of(inner, [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
    return inner;
  }
  auto text = recordio::FromJSON<std::string>(token);
  if (!text) return std::nullopt;
  decoded = std::move(*text);
  return std::string_view(decoded);
}

// The identifiers of a cache file's text, in their order: views into `text`, or into `unescaped`
// for the few written with escapes. Fails unless the text is one JSON array of texts.
core::Result<std::vector<std::string_view>> CachedIDs(std::string_view text, std::deque<std::string>& unescaped) {
  auto ids = recordio::JSONArrayElements(text);
  if (!ids) return core::Fail(core::NewError("identifier cache: not a JSON array"));
  std::string decoded;
  // Each element's text gives way to the identifier it holds.
  for (std::string_view& item : *ids) {
    while (recordio::IsJSONSpace(item.front())) item.remove_prefix(1);
    while (recordio::IsJSONSpace(item.back())) item.remove_suffix(1);
    const std::optional<std::string_view> id = TokenID(item, decoded);
    if (!id) return core::Fail(core::NewError("identifier cache: not a list of texts"));
    if (decoded.empty()) {
      item = *id;
    } else {
      item = unescaped.emplace_back(std::move(decoded));
      decoded.clear();
    }
  }
  return std::move(*ids);
}

// Two independent hashes of an identifier: the standard one and FNV-1a.
using IDHash = std::pair<std::uint64_t, std::uint64_t>;
IDHash HashOf(std::string_view id) {
  std::uint64_t fnv = 14695981039346656037ull;
  for (const char c : id) fnv = (fnv ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return {std::hash<std::string_view>{}(id), fnv};
}

// What a merge needs to know of a cache file, learnt while reading it a block at a time instead
// of holding it: a hash of each identifier, sorted, and whether the file is in the written order
// (ascending, no duplicates, no empty identifier). Nothing when the file is missing or unreadable.
struct CacheDigest {
  std::vector<IDHash> hashes;
  bool canonical = true;
};

std::optional<CacheDigest> DigestCacheFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (!in || ec || size > kMaxIDCacheBytes) return std::nullopt;
  constexpr std::size_t kBlock = 64 << 10;
  CacheDigest digest;
  recordio::JSONArrayScanner scanner;
  std::string pending;
  std::size_t at = 0;
  std::string previous;
  std::string decoded;
  for (bool atEnd = false;;) {
    // Scans what is there; a token cut by the block's end waits for the next block.
    for (;;) {
      const recordio::JSONArrayScanner::Step step = scanner.Next(pending, at);
      if (step.token == recordio::JSONArrayScanner::Token::More) break;
      if (step.token == recordio::JSONArrayScanner::Token::Malformed) return std::nullopt;
      if (step.token == recordio::JSONArrayScanner::Token::Close) return digest;
      if (step.token != recordio::JSONArrayScanner::Token::Element) continue;
      const std::optional<std::string_view> id =
          TokenID(std::string_view(pending).substr(step.begin, step.end - step.begin), decoded);
      if (!id) return std::nullopt;
      if (id->empty() || *id <= previous) digest.canonical = false;
      digest.hashes.push_back(HashOf(*id));
      previous.assign(*id);
      decoded.clear();
    }
    if (atEnd) return std::nullopt;
    pending.erase(0, at);
    at = 0;
    const std::size_t kept = pending.size();
    pending.resize(kept + kBlock);
    in.read(pending.data() + kept, static_cast<std::streamsize>(kBlock));
    pending.resize(kept + static_cast<std::size_t>(in.gcount()));
    atEnd = in.gcount() == 0;
  }
}

}  // namespace

core::Result<std::vector<std::string>> ReadIDCacheFile(const fs::path& path) {
  auto text = ReadCacheText(path);
  if (!text) return core::Fail(text.error());
  std::deque<std::string> unescaped;
  auto ids = CachedIDs(*text, unescaped);
  if (!ids) return core::Fail(ids.error());
  return std::vector<std::string>(ids->begin(), ids->end());
}

// Sorts the texts ascending by byte order and drops duplicates and empty texts.
void SortUnique(std::vector<std::string>& ids) {
  std::erase(ids, std::string());
  if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

std::string IDCacheText(std::vector<std::string> ids) {
  SortUnique(ids);
  std::size_t size = 3;
  for (const std::string& id : ids) size += id.size() + 3;
  std::string out;
  out.reserve(size);
  out += '[';
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += ',';
    core::AppendJSONString(out, ids[i]);
  }
  out += "]\n";
  return out;
}

core::Status MergeIntoIDCacheFile(const fs::path& path, const std::function<std::optional<std::string>()>& next) {
  std::optional<FolderLock> lock;
  if (auto st = LockPrivateDir(path.parent_path(), lock); !st) return st;
  // Most listings bring nothing new: that is found from hashes of the file's identifiers, read a
  // block at a time, so that a large cache is never held for it.
  std::optional<CacheDigest> digest = DigestCacheFile(path);
  if (digest) std::ranges::sort(digest->hashes);
  std::vector<std::string> added;
  while (auto id = next()) {
    if (id->empty()) continue;
    if (digest && std::ranges::binary_search(digest->hashes, HashOf(*id))) continue;
    added.push_back(std::move(*id));
  }
  if (digest && digest->canonical && added.empty()) return {};
  digest.reset();
  // The old identifiers stay views into the file's text (none when it cannot be read).
  const std::string text = ReadCacheText(path).value_or(std::string());
  std::deque<std::string> unescaped;
  const std::vector<std::string_view> old = CachedIDs(text, unescaped).value_or(std::vector<std::string_view>{});
  added.reserve(added.size() + old.size());
  for (const std::string_view id : old) added.emplace_back(id);
  return ReplaceFile(path, IDCacheText(std::move(added)));
}

core::Status MergeIntoIDCacheFile(const fs::path& path, const std::vector<std::string>& ids) {
  std::size_t at = 0;
  return MergeIntoIDCacheFile(path, [&]() -> std::optional<std::string> {
    if (at == ids.size()) return std::nullopt;
    return ids[at++];
  });
}

core::Result<std::string> MatchIDPrefix(const std::vector<std::string>& ids, std::string_view prefix) {
  const std::string* first = nullptr;
  const std::string* second = nullptr;
  for (const std::string& id : ids) {
    if (id == prefix) return id;
    if (!id.starts_with(prefix)) continue;
    if (first == nullptr) {
      first = &id;
    } else if (second == nullptr) {
      second = &id;
    }
  }
  if (first == nullptr) return std::string(prefix);
  if (second == nullptr) return *first;
  return core::Fail(core::Errorf("prefix '%s' is ambiguous (matches: %s, %s)", prefix, *first, *second));
}

bool PrefixMayNameAnUnlistedID(const std::vector<std::string>& ids, std::string_view prefix) {
  std::size_t longest = 0;
  for (const std::string& id : ids) {
    if (id.starts_with(prefix)) return false;
    longest = std::max(longest, id.size());
  }
  return prefix.size() < longest;
}

}  // namespace dz::client
