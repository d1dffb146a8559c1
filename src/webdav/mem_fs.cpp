#include "webdav/mem_fs.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/fmt.h"
#include "webdav/dav_path.h"

namespace dz::webdav {

namespace {

core::Result<std::int64_t> NewPosition(std::int64_t pos, std::int64_t size, std::int64_t offset, int whence) {
  std::int64_t base = 0;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = pos;
      break;
    case SEEK_END:
      base = size;
      break;
    default:
      return core::Fail(core::Errorf("seek: %w", ErrInvalid()));
  }
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return core::Fail(core::Errorf("seek: %w", ErrInvalid()));
  return base + offset;
}

}  // namespace

// A handle on a MemFS file or folder: reads see the content of the moment it was opened, writes
// go to a private copy that replaces the stored content on Close.
class MemFile : public File {
 public:
  MemFile(MemFS& fs, std::string path, FileInfo info, std::shared_ptr<const std::string> content, bool write)
      : fs_(fs), path_(std::move(path)), info_(std::move(info)), content_(std::move(content)), write_(write) {}

  core::Result<std::size_t> Read(std::span<char> buffer) override {
    auto n = ReadAt(buffer, pos_);
    if (n) pos_ += static_cast<std::int64_t>(*n);
    return n;
  }

  core::Result<std::size_t> ReadAt(std::span<char> buffer, std::int64_t offset) override {
    if (info_.IsDir) return core::Fail(core::Errorf("read %s: %w", path_, ErrIsDir()));
    if (offset < 0) return core::Fail(core::Errorf("read %s: %w", path_, ErrInvalid()));
    const std::string_view data = Data();
    if (static_cast<std::uint64_t>(offset) >= data.size()) return 0;
    const std::size_t n = std::min(buffer.size(), data.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer.data(), data.data() + offset, n);
    return n;
  }

  core::Result<std::size_t> Write(std::string_view bytes) override {
    if (!write_) return core::Fail(core::Errorf("write %s: %w", path_, ErrPermission()));
    const auto end = static_cast<std::uint64_t>(pos_) + bytes.size();
    if (end > fs_.maxFileBytes_) return core::Fail(core::Errorf("write %s: %w", path_, ErrTooLarge()));
    if (end > buffer_.size()) buffer_.resize(end, '\0');
    std::memcpy(buffer_.data() + pos_, bytes.data(), bytes.size());
    pos_ = static_cast<std::int64_t>(end);
    modified_ = true;
    return bytes.size();
  }

  core::Result<std::int64_t> Seek(std::int64_t offset, int whence) override {
    if (info_.IsDir) return core::Fail(core::Errorf("seek %s: %w", path_, ErrIsDir()));
    auto pos = NewPosition(pos_, static_cast<std::int64_t>(Data().size()), offset, whence);
    if (pos) pos_ = *pos;
    return pos;
  }

  core::Status Close() override {
    if (closed_) return {};
    closed_ = true;
    if (!modified_ && !truncated_) return {};
    std::lock_guard lock(fs_.mu_);
    return fs_.CommitLocked(path_, std::move(buffer_));
  }

  core::Result<std::vector<FileInfo>> Readdir(int count) override {
    if (!info_.IsDir) return core::Fail(core::Errorf("readdir %s: %w", path_, ErrNotDir()));
    std::vector<FileInfo> list;
    {
      std::lock_guard lock(fs_.mu_);
      list = fs_.ListLocked(path_);
    }
    if (count > 0 && list.size() > static_cast<std::size_t>(count)) list.resize(static_cast<std::size_t>(count));
    return list;
  }

  core::Result<FileInfo> Stat() override {
    FileInfo info = info_;
    if (write_) {
      info.Size = static_cast<std::int64_t>(buffer_.size());
      info.ContentHash.reset();
    }
    return info;
  }

  // Starts the private copy of a write handle from the stored content or, when truncating, empty.
  void StartWriting(bool truncate) {
    truncated_ = truncate;
    if (!truncate && content_) buffer_ = *content_;
  }

 private:
  std::string_view Data() const {
    if (write_) return buffer_;
    return content_ ? std::string_view(*content_) : std::string_view();
  }

  MemFS& fs_;
  const std::string path_;
  const FileInfo info_;
  const std::shared_ptr<const std::string> content_;
  const bool write_;
  std::string buffer_;
  std::int64_t pos_ = 0;
  bool modified_ = false;
  bool truncated_ = false;
  bool closed_ = false;
};

MemFS::MemFS(std::size_t maxFileBytes) : maxFileBytes_(maxFileBytes) {
  nodes_["/"] = Node{true, 0755, core::Now(), nullptr, ""};
}

FileInfo MemFS::InfoLocked(const std::string& path, const Node& node) const {
  FileInfo info;
  info.Name = path == "/" ? "/" : std::string(BaseName(path));
  info.IsDir = node.IsDir;
  info.Mode = node.Mode;
  info.ModTime = node.ModTime;
  if (!node.IsDir) {
    info.Size = node.Content ? static_cast<std::int64_t>(node.Content->size()) : 0;
    info.ContentHash = node.Hash;
  }
  return info;
}

std::vector<FileInfo> MemFS::ListLocked(const std::string& dir) const {
  std::vector<FileInfo> list;
  const std::string prefix = dir == "/" ? "/" : dir + "/";
  for (auto it = nodes_.upper_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix); ++it) {
    if (it->first.find('/', prefix.size()) == std::string::npos) list.push_back(InfoLocked(it->first, it->second));
  }
  return list;
}

core::Status MemFS::CommitLocked(const std::string& path, std::string content) {
  auto it = nodes_.find(path);
  // The file was removed or replaced by a folder while the handle was open: the write is lost
  // the way it would be on a disk, and the caller learns of it.
  if (it == nodes_.end() || it->second.IsDir) return core::Fail(core::Errorf("close %s: %w", path, ErrNotExist()));
  Node& node = it->second;
  if (node.Content && *node.Content == content) return {};
  node.Hash = ContentHashOf(content);
  node.Content = std::make_shared<const std::string>(std::move(content));
  node.ModTime = core::Now();
  return {};
}

core::Status MemFS::Mkdir(std::string_view name, std::uint32_t perm) {
  const std::string path = CleanPath(name);
  std::lock_guard lock(mu_);
  if (nodes_.contains(path)) return core::Fail(core::Errorf("mkdir %s: %w", path, ErrExist()));
  auto parent = nodes_.find(ParentPath(path));
  if (parent == nodes_.end()) return core::Fail(core::Errorf("mkdir %s: %w", path, ErrNotExist()));
  if (!parent->second.IsDir) return core::Fail(core::Errorf("mkdir %s: %w", path, ErrNotDir()));
  nodes_[path] = Node{true, perm & 0777, core::Now(), nullptr, ""};
  return {};
}

core::Result<std::unique_ptr<File>> MemFS::OpenFile(std::string_view name, int flags, std::uint32_t perm) {
  const std::string path = CleanPath(name);
  const int access = flags & O_ACCMODE;
  const bool write = access == O_WRONLY || access == O_RDWR;
  std::lock_guard lock(mu_);
  auto it = nodes_.find(path);
  if (it != nodes_.end() && (flags & O_CREAT) && (flags & O_EXCL)) {
    return core::Fail(core::Errorf("open %s: %w", path, ErrExist()));
  }
  if (it == nodes_.end()) {
    if (!(flags & O_CREAT)) return core::Fail(core::Errorf("open %s: %w", path, ErrNotExist()));
    auto parent = nodes_.find(ParentPath(path));
    if (parent == nodes_.end()) return core::Fail(core::Errorf("open %s: %w", path, ErrNotExist()));
    if (!parent->second.IsDir) return core::Fail(core::Errorf("open %s: %w", path, ErrNotDir()));
    it = nodes_.emplace(path, Node{false, perm & 0777, core::Now(), std::make_shared<const std::string>(), ContentHashOf("")})
             .first;
  }
  if (it->second.IsDir && write) return core::Fail(core::Errorf("open %s: %w", path, ErrIsDir()));
  auto file = std::make_unique<MemFile>(*this, path, InfoLocked(path, it->second), it->second.Content, write);
  if (write) file->StartWriting((flags & O_TRUNC) != 0);
  return std::unique_ptr<File>(std::move(file));
}

core::Status MemFS::RemoveAll(std::string_view name) {
  const std::string path = CleanPath(name);
  if (path == "/") return core::Fail(core::Errorf("remove %s: %w", path, ErrPermission()));
  std::lock_guard lock(mu_);
  if (nodes_.erase(path) == 0) return {};
  // Names inside the folder sort together right after its name and a slash.
  const std::string prefix = path + "/";
  auto last = nodes_.lower_bound(prefix);
  while (last != nodes_.end() && last->first.starts_with(prefix)) last = nodes_.erase(last);
  return {};
}

core::Status MemFS::Rename(std::string_view oldName, std::string_view newName) {
  const std::string from = CleanPath(oldName);
  const std::string to = CleanPath(newName);
  if (from == "/" || to == "/" || IsWithin(to, from)) {
    return core::Fail(core::Errorf("rename %s %s: %w", from, to, ErrInvalid()));
  }
  std::lock_guard lock(mu_);
  auto source = nodes_.find(from);
  if (source == nodes_.end()) return core::Fail(core::Errorf("rename %s: %w", from, ErrNotExist()));
  auto parent = nodes_.find(ParentPath(to));
  if (parent == nodes_.end() || !parent->second.IsDir) return core::Fail(core::Errorf("rename %s: %w", to, ErrNotExist()));
  if (auto target = nodes_.find(to); target != nodes_.end()) {
    if (target->second.IsDir) return core::Fail(core::Errorf("rename %s: %w", to, ErrExist()));
    if (source->second.IsDir) return core::Fail(core::Errorf("rename %s: %w", to, ErrNotDir()));
    nodes_.erase(target);
  }
  std::vector<std::pair<std::string, Node>> moved;
  const std::string prefix = from + "/";
  moved.emplace_back(to, std::move(source->second));
  nodes_.erase(source);
  auto it = nodes_.lower_bound(prefix);
  while (it != nodes_.end() && it->first.starts_with(prefix)) {
    moved.emplace_back(to + it->first.substr(from.size()), std::move(it->second));
    it = nodes_.erase(it);
  }
  for (auto& [path, node] : moved) nodes_.emplace(std::move(path), std::move(node));
  return {};
}

core::Result<FileInfo> MemFS::Stat(std::string_view name) {
  const std::string path = CleanPath(name);
  std::lock_guard lock(mu_);
  auto it = nodes_.find(path);
  if (it == nodes_.end()) return core::Fail(core::Errorf("stat %s: %w", path, ErrNotExist()));
  return InfoLocked(path, it->second);
}

}  // namespace dz::webdav
