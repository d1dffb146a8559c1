/*
 * Keeps the whole tree in one ordered map from clean path to node, guarded by one mutex, so all
 * paths under a folder form one contiguous run of keys starting at the folder's path plus a slash,
 * which listing, removal and renaming walk. OpenFile checks and creates entries under the lock and
 * returns a MemFile holding the node's shared content as its snapshot. A writing handle edits a
 * private copy and takes the lock again only in Close, where CommitLocked stores it. Methods
 * ending in Locked expect the caller to already hold mu_.
 */
#include "webdav/mem_fs.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/fmt.h"
#include "webdav/dav_path.h"
#include "webdav/memory_file.h"

namespace dz::webdav {

// A handle on a MemFS file or folder: reads see the content of the moment it was opened, writes
// go to a private copy that replaces the stored content on Close.
class MemFile : public MemoryFile {
 public:
  // A handle on `path`; a writing handle starts from the stored content or, when truncating, empty.
  MemFile(MemFS& fs, std::string path, FileInfo info, std::shared_ptr<const std::string> content, bool write,
          bool truncate)
      : MemoryFile(std::move(path), content, write, write && !truncate && content ? *content : std::string(),
                   fs.maxFileBytes_),
        fs_(fs),
        info_(std::move(info)),
        truncated_(write && truncate) {}

  // A folder node has no content, so reading or seeking a folder handle fails with ErrIsDir
  // instead of acting on empty bytes.
  core::Result<std::size_t> ReadAt(std::span<char> buffer, std::int64_t offset) override {
    if (info_.IsDir) return core::Fail(core::Errorf("read %s: %w", name_, ErrIsDir()));
    return MemoryFile::ReadAt(buffer, offset);
  }

  core::Result<std::int64_t> Seek(std::int64_t offset, int whence) override {
    if (info_.IsDir) return core::Fail(core::Errorf("seek %s: %w", name_, ErrIsDir()));
    return MemoryFile::Seek(offset, whence);
  }

  // closed_ makes a second Close do nothing. A handle opened with O_TRUNC commits even without any
  // write, so opening a 10-byte file for truncation and closing it leaves it empty. A reading
  // handle never commits. The lock is taken only here, not on each Write.
  core::Status Close() override {
    if (closed_) return {};
    closed_ = true;
    if (!modified_ && !truncated_) return {};
    std::lock_guard lock(fs_.mu_);
    return fs_.CommitLocked(name_, std::move(buffer_));
  }

  // Lists the folder as it is now, under the lock, not as it was at open. A count above zero keeps
  // the first count children in path order; zero or less keeps all. Each call lists from the
  // start.
  core::Result<std::vector<FileInfo>> Readdir(int count) override {
    if (!info_.IsDir) return core::Fail(core::Errorf("readdir %s: %w", name_, ErrNotDir()));
    std::vector<FileInfo> list;
    {
      std::lock_guard lock(fs_.mu_);
      list = fs_.ListLocked(name_);
    }
    if (count > 0 && list.size() > static_cast<std::size_t>(count)) list.resize(static_cast<std::size_t>(count));
    return list;
  }

  // A writing handle reports the size of its own copy, and drops the hash because it describes the
  // stored bytes. For example, after a truncating open of a 10-byte file, Stat gives Size 0 before
  // any write.
  core::Result<FileInfo> Stat() override {
    FileInfo info = info_;
    if (write_) {
      info.Size = static_cast<std::int64_t>(buffer_.size());
      info.ContentHash.reset();
    }
    return info;
  }

 private:
  // A reference, so the handle must not outlive the MemFS that opened it.
  MemFS& fs_;
  // Taken at open time; only IsDir and the figures Stat reports come from it.
  const FileInfo info_;
  const bool truncated_;
  bool closed_ = false;
};

// The root node always exists, because RemoveAll and Rename refuse "/".
MemFS::MemFS(std::size_t maxFileBytes) : maxFileBytes_(maxFileBytes) {
  nodes_["/"] = Node{true, 0755, core::Now(), nullptr, ""};
}

// Size and hash are set only for files; a file with no content pointer reports size 0.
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

// upper_bound skips the prefix key itself, so for "/" the root is not listed as its own child.
// Only names without a further slash after the prefix are direct children. With dir "/a" and
// prefix "/a/", "/a/b" is listed and "/a/b/c" is skipped. Grandchildren are still walked over, so
// the cost grows with the whole subtree.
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
  // Writing back identical bytes leaves the hash and ModTime unchanged. Otherwise a new shared
  // string replaces the content, and reading handles keep the old one.
  if (node.Content && *node.Content == content) return {};
  node.Hash = ContentHashOf(content);
  node.Content = std::make_shared<const std::string>(std::move(content));
  node.ModTime = core::Now();
  return {};
}

// The parent must already exist and be a folder; no missing folders are created on the way.
// Permission bits above 0777 are dropped.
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

// O_CREAT with O_EXCL fails on any existing node. The new node, with empty content and the hash of
// "", is stored at open, so Stat sees it before Close. perm applies only on creation. A folder may
// be opened for reading (for Readdir) but not for writing. O_TRUNC on a read-only open has no
// effect, since the handle truncates only when it also writes.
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
    it = nodes_
             .emplace(path,
                      Node{false, perm & 0777, core::Now(), std::make_shared<const std::string>(), ContentHashOf("")})
             .first;
  }
  if (it->second.IsDir && write) return core::Fail(core::Errorf("open %s: %w", path, ErrIsDir()));
  return std::unique_ptr<File>(std::make_unique<MemFile>(*this, path, InfoLocked(path, it->second), it->second.Content,
                                                         write, (flags & O_TRUNC) != 0));
}

// A missing path counts as removed and succeeds. The node is erased first, then the contiguous run
// of its descendants.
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

// The root is refused as either name, and so is a target that IsWithin reports inside the source.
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
  if (parent == nodes_.end() || !parent->second.IsDir)
    return core::Fail(core::Errorf("rename %s: %w", to, ErrNotExist()));
  // An existing folder target is refused. A folder cannot replace a file. A file replaces a file.
  // Erasing the target leaves the source iterator valid, because a map erase invalidates only the
  // erased element.
  if (auto target = nodes_.find(to); target != nodes_.end()) {
    if (target->second.IsDir) return core::Fail(core::Errorf("rename %s: %w", to, ErrExist()));
    if (source->second.IsDir) return core::Fail(core::Errorf("rename %s: %w", to, ErrNotDir()));
    nodes_.erase(target);
  }
  // The node and its descendants are taken out first and inserted afterwards, so the scan sees
  // only old names. Each name keeps its tail after `from`: moving "/a" to "/b" turns "/a/x/y" into
  // "/b/x/y".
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
