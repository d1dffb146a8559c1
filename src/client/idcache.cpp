#include "client/idcache.h"

#include <algorithm>
#include <fstream>

#include "client/private_file.h"
#include "core/fmt.h"
#include "core/types/json_text.h"
#include "recordio/json_reader.h"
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

core::Result<std::vector<std::string>> ReadIDCacheFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return core::Fail(core::Errorf("open %s: no such file or not readable", path.string()));
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (!ec && size > kMaxIDCacheBytes) return core::Fail(core::Errorf("%s: file too large", path.string()));
  std::string text;
  if (auto st = recordio::AppendStream(in, text); !st) return core::Fail(st.error());
  if (text.size() > kMaxIDCacheBytes) return core::Fail(core::Errorf("%s: file too large", path.string()));
  return recordio::FromJSON<std::vector<std::string>>(text);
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

core::Status MergeIntoIDCacheFile(const fs::path& path, const std::vector<std::string>& ids) {
  if (auto st = MakePrivateDir(path.parent_path()); !st) return st;
  const FolderLock lock(path.parent_path());
  auto old = ReadIDCacheFile(path);
  std::vector<std::string> all = old ? std::move(*old) : std::vector<std::string>{};
  const std::size_t oldCount = all.size();
  const bool wasSorted = std::is_sorted(all.begin(), all.end());
  SortUnique(all);
  const bool canonical = old && wasSorted && all.size() == oldCount;
  std::vector<std::string> added;
  for (const std::string& id : ids) {
    if (!id.empty() && !std::binary_search(all.begin(), all.end(), id)) added.push_back(id);
  }
  // A listing that brings nothing new leaves an intact file as it is.
  if (canonical && added.empty()) return {};
  SortUnique(added);
  const std::size_t middle = all.size();
  all.insert(all.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  std::inplace_merge(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(middle), all.end());
  return ReplaceFile(path, IDCacheText(std::move(all)));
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
