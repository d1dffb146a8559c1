#include "webdav/virtual_fs.h"

#include <fcntl.h>

#include <cstring>

#include "core/console.h"
#include "core/fmt.h"
#include "core/unicode.h"
#include "webdav/memory_file.h"
#include "webdav/office_temp_dir.h"
#include "webdav/temp_files.h"

namespace dz::webdav {

using core::console::Printf;

namespace {

// A name as the file system compares it: blanks around it and one leading slash removed; the
// empty name is the root folder.
std::string_view Normalise(std::string_view name) {
  name = core::TrimSpace(name);
  if (name.starts_with('/')) name.remove_prefix(1);
  return name;
}

}  // namespace

// A handle on a table file. A reading handle serves the content current when it was opened; a
// writing handle collects bytes in its own copy, which Close imports into the server.
class VirtualFileHandle : public MemoryFile {
 public:
  // A reading handle over a snapshot of the file.
  VirtualFileHandle(std::shared_ptr<VirtualFS> fs, FileInfo info, std::shared_ptr<const std::string> content)
      : MemoryFile(info.Name, std::move(content), false, {}, 0), fs_(std::move(fs)), info_(std::move(info)) {}
  // A writing handle starting from `data`.
  VirtualFileHandle(std::shared_ptr<VirtualFS> fs, std::string name, std::string data)
      : MemoryFile(std::move(name), nullptr, true, std::move(data), fs->options_.MaxFileBytes), fs_(std::move(fs)) {}

  core::Status Close() override {
    if (closed_) return {};
    closed_ = true;
    // A save that did not fit is dropped whole, never imported in part.
    if (!write_ || !modified_ || overflowed_) return {};
    Printf("[virtualfs] %s closing with %d bytes (modified=%v)\n", name_, buffer_.size(), true);
    core::Status saved = fs_->Commit(name_, buffer_);
    Printf("[virtualfs] %s updated (%d bytes)\n", name_, buffer_.size());
    return saved;
  }

  core::Result<std::vector<FileInfo>> Readdir(int) override { return core::Fail(ErrNotDir()); }

  core::Result<FileInfo> Stat() override {
    if (!write_) return info_;
    FileInfo info;
    info.Name = name_;
    info.Size = static_cast<std::int64_t>(buffer_.size());
    info.Mode = 0644;
    info.ModTime = fs_->options_.Clock();
    return info;
  }

 private:
  const std::shared_ptr<VirtualFS> fs_;
  const FileInfo info_;
  bool closed_ = false;
};

// The handle of the root folder.
class VirtualDir : public File {
 public:
  explicit VirtualDir(std::shared_ptr<VirtualFS> fs) : fs_(std::move(fs)) {}

  core::Result<std::size_t> Read(std::span<char>) override { return 0; }
  core::Result<std::size_t> ReadAt(std::span<char>, std::int64_t) override { return 0; }
  core::Result<std::size_t> Write(std::string_view) override { return core::Fail(ErrPermission()); }
  core::Result<std::int64_t> Seek(std::int64_t, int) override {
    return core::Fail(core::Error("cannot seek dir", ErrIsDir()));
  }
  core::Status Close() override { return {}; }
  core::Result<std::vector<FileInfo>> Readdir(int) override { return fs_->List(); }
  core::Result<FileInfo> Stat() override { return fs_->RootInfo(); }

 private:
  const std::shared_ptr<VirtualFS> fs_;
};

const std::vector<std::pair<std::string, VirtualFileConfig>>& VirtualFileConfigs() {
  static const std::vector<std::pair<std::string, VirtualFileConfig>> configs = [] {
    const std::vector<std::string> formats = {"xlsx", "json", "yaml", "csv"};
    return std::vector<std::pair<std::string, VirtualFileConfig>>{
        {"accounts", {"account", "admin", formats}},
        {"partners", {"partner", "api", formats}},
        {"clients", {"client", "api", formats}},
        {"tasks", {"task", "api", formats}},
    };
  }();
  return configs;
}

std::shared_ptr<VirtualFS> NewVirtualFS(ResourceGateways gateways, VirtualFSOptions options) {
  std::string tmpDir = CreateOfficeTempDir(options.TempParent).string();
  std::shared_ptr<VirtualFS> fs(new VirtualFS(std::move(gateways), std::move(options), std::move(tmpDir)));
  Printf("[virtualfs] using temp dir for Office files: %s\n", fs->tmpDir_);
  Printf("[virtualfs] initialized %d virtual files\n", fs->files_.size());
  return fs;
}

VirtualFS::VirtualFS(ResourceGateways gateways, VirtualFSOptions options, std::string tmpDir)
    : gateways_(std::move(gateways)), options_(std::move(options)), tmpDir_(std::move(tmpDir)), created_(options_.Clock()) {
  const auto empty = std::make_shared<const std::string>();
  const std::string emptyHash = ContentHashOf("");
  for (const auto& [base, config] : VirtualFileConfigs()) {
    for (const std::string& format : config.Formats) {
      files_.push_back(VirtualFile{base + "." + format, base, format, empty, emptyHash, created_, core::Time{}, false, 0});
    }
  }
}

VirtualFS::VirtualFile* VirtualFS::Find(std::string_view name) {
  for (VirtualFile& file : files_) {
    if (file.Name == name) return &file;
  }
  return nullptr;
}

core::Result<std::string> VirtualFS::TempPath(std::string_view name) const {
  // Only a plain file name lies inside the temporary folder whatever it contains.
  if (!IsSinglePathElement(name)) {
    return core::Fail(core::Errorf("temporary file %q is not a plain file name: %w", name, ErrPermission()));
  }
  return tmpDir_ + "/" + std::string(name);
}

FileInfo VirtualFS::InfoLocked(const VirtualFile& file) const {
  FileInfo info;
  info.Name = file.Name;
  info.Size = static_cast<std::int64_t>(file.Content->size());
  info.Mode = 0644;
  info.ModTime = file.ModTime;
  info.ContentHash = file.Hash;
  return info;
}

FileInfo VirtualFS::RootInfo() const {
  FileInfo info;
  info.Name.push_back('/');
  info.IsDir = true;
  info.Mode = 0755;
  // The folder's entries never change, so its time is the time it was made.
  info.ModTime = created_;
  return info;
}

void VirtualFS::SetContentLocked(VirtualFile& file, std::string content) {
  if (content == *file.Content) return;
  file.Hash = ContentHashOf(content);
  file.Content = std::make_shared<const std::string>(std::move(content));
  file.ModTime = options_.Clock();
}

core::Result<VirtualFS::Snapshot> VirtualFS::Current(VirtualFile& file, bool logFailure) {
  auto snapshot = [&]() -> core::Result<Snapshot> {
    if (file.Deleted) return core::Fail(core::Errorf("open %s: %w", file.Name, ErrNotExist()));
    return Snapshot{file.Content, InfoLocked(file)};
  };
  {
    std::lock_guard state(stateMu_);
    if (file.Deleted || !options_.Clock().After(file.CacheExp)) return snapshot();
  }
  std::lock_guard server(serverMu_);
  std::uint64_t version = 0;
  {
    // Another request may have made the file current while this one waited for the server.
    std::lock_guard state(stateMu_);
    if (file.Deleted || !options_.Clock().After(file.CacheExp)) return snapshot();
    version = file.Version;
  }
  auto gateway = gateways_.find(file.Base);
  core::Result<std::string> content = gateway == gateways_.end() || !gateway->second
                                          ? core::Result<std::string>(core::Fail(core::Errorf("no gateway for %s", file.Base)))
                                          : gateway->second->Export(file.Format);
  std::lock_guard state(stateMu_);
  if (!content) {
    if (logFailure) Printf("[virtualfs] error generating %s: %v\n", file.Name, content.error());
  } else if (file.Version == version) {
    SetContentLocked(file, std::move(*content));
    file.CacheExp = options_.Clock().Add(options_.CacheLifetime);
  }
  return snapshot();
}

core::Status VirtualFS::ImportInto(VirtualFile& file, std::string_view bytes) {
  std::lock_guard server(serverMu_);
  auto gateway = gateways_.find(file.Base);
  if (gateway == gateways_.end() || !gateway->second) {
    return core::Fail(core::Errorf("no gateway for %s: %w", file.Base, ErrBadGateway()));
  }
  if (auto imported = gateway->second->Import(bytes, file.Format); !imported) return imported;
  std::lock_guard state(stateMu_);
  file.CacheExp = core::Time{};
  file.Deleted = false;
  ++file.Version;
  return {};
}

core::Status VirtualFS::Commit(const std::string& name, std::string_view bytes) {
  VirtualFile* file = Find(name);
  if (file == nullptr) return core::Fail(core::Errorf("close %s: %w", name, ErrNotExist()));
  if (auto imported = ImportInto(*file, bytes); !imported) {
    Printf("[virtualfs] error importing %s: %v\n", name, imported.error());
    return imported;
  }
  Printf("[virtualfs] successfully imported %s\n", name);
  return {};
}

std::vector<FileInfo> VirtualFS::List() {
  std::vector<FileInfo> list;
  for (const VirtualFile& file : files_) {
    auto info = Stat(file.Name);
    if (!info) {
      Printf("[virtualfs] skipping %s in readdir: %v\n", file.Name, info.error());
      continue;
    }
    list.push_back(std::move(*info));
  }
  return list;
}

core::Status VirtualFS::Mkdir(std::string_view name, std::uint32_t) {
  return core::Fail(core::Errorf("mkdir %s: %w", Normalise(name), ErrPermission()));
}

core::Result<std::unique_ptr<File>> VirtualFS::OpenFile(std::string_view rawName, int flags, std::uint32_t perm) {
  const std::string_view name = Normalise(rawName);
  if (name.empty()) return std::unique_ptr<File>(std::make_unique<VirtualDir>(shared_from_this()));
  if (IsExcelTempFile(name)) {
    auto path = TempPath(name);
    if (!path) return core::Fail(path.error());
    auto file = OpenTempFile(*path, flags, perm, options_.MaxFileBytes);
    if (file) Printf("[virtualfs] created temp file: %s\n", *path);
    return file;
  }
  VirtualFile* file = Find(name);
  if (file == nullptr) return core::Fail(core::Errorf("open %s: %w", name, ErrNotExist()));
  const int access = flags & O_ACCMODE;
  if (access == O_WRONLY || access == O_RDWR) {
    if (options_.ReadOnly) return core::Fail(core::Errorf("open %s: %w", name, ErrPermission()));
    const bool create = (flags & O_CREAT) != 0;
    const bool truncate = (flags & O_TRUNC) != 0;
    std::string data;
    {
      std::lock_guard state(stateMu_);
      if (create || truncate) {
        Printf("[virtualfs] WRITE mode for %s (create=%v, truncate=%v)\n", file->Name, create, truncate);
        file->Deleted = false;
      } else {
        data = *file->Content;
      }
    }
    return std::unique_ptr<File>(std::make_unique<VirtualFileHandle>(shared_from_this(), file->Name, std::move(data)));
  }
  auto current = Current(*file, true);
  if (!current) return core::Fail(current.error());
  return std::unique_ptr<File>(
      std::make_unique<VirtualFileHandle>(shared_from_this(), std::move(current->Info), std::move(current->Content)));
}

core::Result<FileInfo> VirtualFS::Stat(std::string_view rawName) {
  const std::string_view name = Normalise(rawName);
  if (name.empty()) return RootInfo();
  if (IsExcelTempFile(name)) {
    auto path = TempPath(name);
    if (!path) return core::Fail(path.error());
    return StatTempFile(*path, name);
  }
  VirtualFile* file = Find(name);
  if (file == nullptr) return core::Fail(core::Errorf("stat %s: %w", name, ErrNotExist()));
  auto current = Current(*file, false);
  if (!current) return core::Fail(current.error());
  return std::move(current->Info);
}

core::Status VirtualFS::RemoveAll(std::string_view rawName) {
  const std::string_view name = Normalise(rawName);
  VirtualFile* file = Find(name);
  if (file == nullptr) return core::Fail(core::Errorf("remove %s: %w", name, ErrPermission()));
  std::lock_guard state(stateMu_);
  Printf("[virtualfs] DELETE %s (Excel atomic write - marking as deleted)\n", file->Name);
  file->Deleted = true;
  file->CacheExp = core::Time{};
  SetContentLocked(*file, "");
  ++file->Version;
  return {};
}

core::Status VirtualFS::Rename(std::string_view rawOld, std::string_view rawNew) {
  const std::string_view from = Normalise(rawOld);
  const std::string_view to = Normalise(rawNew);
  Printf("[virtualfs] RENAME %s -> %s\n", from, to);
  VirtualFile* target = Find(to);
  if (!IsExcelTempFile(from) || target == nullptr) {
    return core::Fail(core::Errorf("rename %s %s: %w", from, to, ErrPermission()));
  }
  auto path = TempPath(from);
  if (!path) return core::Fail(path.error());
  auto bytes = ReadTempFile(*path, options_.MaxFileBytes);
  if (!bytes) {
    Printf("[virtualfs] error reading temp file %s: %v\n", *path, bytes.error());
    return core::Fail(bytes.error());
  }
  if (auto imported = ImportInto(*target, *bytes); !imported) {
    Printf("[virtualfs] error importing from temp file: %v\n", imported.error());
    return imported;
  }
  Printf("[virtualfs] successfully imported %s from temp file %s\n", to, from);
  return {};
}

void VirtualFS::RemoveTempDir() const { RemoveOfficeTempDir(tmpDir_); }

}  // namespace dz::webdav
