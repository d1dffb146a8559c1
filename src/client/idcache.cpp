#include "client/idcache.h"

#include <algorithm>
#include <deque>
#include <fstream>

#include "client/private_file.h"
#include "core/fmt.h"
#include "core/types/json_text.h"
#include "recordio/json_reader.h"
#include "recordio/json_scan.h"
#include "recordio/read_input.h"

namespace dz::client {

namespace fs = std::filesystem;

fs::path IDCacheFilePath(const fs::path& dir, std::string_view host, std::string_view resource) {
  std::string name(host);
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

// The identifiers of a cache file's text, in their order: views into `text`, or into `unescaped`
// for the few written with escapes. Fails unless the text is one JSON array of texts.
core::Result<std::vector<std::string_view>> CachedIDs(std::string_view text, std::deque<std::string>& unescaped) {
  const auto separators = recordio::JSONArraySeparators(text);
  if (!separators) return core::Fail(core::NewError("identifier cache: not a JSON array"));
  std::vector<std::string_view> ids;
  ids.reserve(separators->size() - 1);
  for (std::size_t i = 0; i + 1 < separators->size(); ++i) {
    std::string_view item = text.substr((*separators)[i] + 1, (*separators)[i + 1] - (*separators)[i] - 1);
    while (recordio::IsJSONSpace(item.front())) item.remove_prefix(1);
    while (recordio::IsJSONSpace(item.back())) item.remove_suffix(1);
    if (item.size() < 2 || item.front() != '"' || item.back() != '"') {
      return core::Fail(core::NewError("identifier cache: not a list of texts"));
    }
    const std::string_view inner = item.substr(1, item.size() - 2);
    if (inner.find_first_of("\\\"") == std::string_view::npos &&
        std::ranges::none_of(inner, [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
      ids.push_back(inner);
      continue;
    }
    auto decoded = recordio::FromJSON<std::string>(item);
    if (!decoded) return core::Fail(decoded.error());
    ids.push_back(unescaped.emplace_back(std::move(*decoded)));
  }
  return ids;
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
  if (auto st = MakePrivateDir(path.parent_path()); !st) return st;
  const FolderLock lock(path.parent_path());
  if (auto st = lock.Held(); !st) return st;
  // The old identifiers stay views into the file's text: a large listing's cache is held once.
  const std::string text = ReadCacheText(path).value_or(std::string());
  std::deque<std::string> unescaped;
  std::vector<std::string_view> old = CachedIDs(text, unescaped).value_or(std::vector<std::string_view>{});
  const std::size_t oldCount = old.size();
  const bool wasSorted = std::ranges::is_sorted(old);
  if (!wasSorted) std::ranges::sort(old);
  old.erase(std::unique(old.begin(), old.end()), old.end());
  std::erase(old, std::string_view());
  const bool canonical = !text.empty() && wasSorted && old.size() == oldCount;
  std::vector<std::string> added;
  while (auto id = next()) {
    if (!id->empty() && !std::ranges::binary_search(old, *id)) added.push_back(std::move(*id));
  }
  // A listing that brings nothing new leaves an intact file as it is.
  if (canonical && added.empty()) return {};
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

}  // namespace dz::client
