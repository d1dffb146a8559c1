#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/time.h"
#include "webdav/file_system.h"
#include "webdav/resource_gateway.h"

namespace dz::webdav {

// One resource published as table files: its API resource word and group and its file formats.
struct VirtualFileConfig {
  // The resource word of the API ("account").
  std::string Entity;
  // The API group of the resource ("admin" or "api").
  std::string Group;
  // The formats, one file each, in listing order.
  std::vector<std::string> Formats;
};

// The published resources by base name, in table order: accounts, partners, clients, tasks.
const std::vector<std::pair<std::string, VirtualFileConfig>>& VirtualFileConfigs();

// The gateway of each base name of VirtualFileConfigs.
using ResourceGateways = std::map<std::string, std::shared_ptr<ResourceGateway>, std::less<>>;

// Settings of a virtual file system.
struct VirtualFSOptions {
  // Refuses every write open of a table file.
  bool ReadOnly = false;
  // The largest content a table file or an office temporary file may be written with.
  std::size_t MaxFileBytes = 64u << 20;
  // How long generated content counts as current.
  core::Duration CacheLifetime = std::chrono::seconds(10);
  // The clock; the real time unless a test sets another.
  std::function<core::Time()> Clock = core::Now;
  // The folder in which the private temporary folder is made; the system's temporary folder when empty.
  std::string TempParent;
};

// The folder that `serve` publishes: sixteen table files (four resources in four formats) whose
// content is exported from the platform server on demand and kept for a short while, and whose
// saves are decoded and imported into the server. Names that look like office temporary files are
// real files in a private temporary folder, so that an office application can save by writing a
// temporary file, deleting the document and renaming the temporary file onto it.
//
// Requests are served concurrently: the file table is guarded by a short lock, and one server lock
// keeps the calls to the platform server (and the process-wide state they touch) one at a time.
class VirtualFS : public FileSystem, public std::enable_shared_from_this<VirtualFS> {
 public:
  // Refused with ErrPermission: the folder has no subfolders.
  core::Status Mkdir(std::string_view name, std::uint32_t perm) override;
  // Opens the root, a table file (a read makes its content current) or an office temporary file.
  core::Result<std::unique_ptr<File>> OpenFile(std::string_view name, int flags, std::uint32_t perm) override;
  // Marks a table file deleted (hidden until it is written or imported again); refuses other names.
  core::Status RemoveAll(std::string_view name) override;
  // Imports an office temporary file into the table file it is renamed onto; refuses other renames.
  core::Status Rename(std::string_view oldName, std::string_view newName) override;
  // The metadata of the root, a table file (made current first) or an office temporary file.
  core::Result<FileInfo> Stat(std::string_view name) override;

  // The private temporary folder ("/tmp" when it could not be made).
  const std::string& TempDir() const { return tmpDir_; }
  // Removes the temporary folder with everything in it (unless it is "/tmp") and prints the
  // clean-up line or a warning.
  void RemoveTempDir() const;

 private:
  friend class VirtualFileHandle;
  friend class VirtualDir;
  friend std::shared_ptr<VirtualFS> NewVirtualFS(ResourceGateways gateways, VirtualFSOptions options);

  // The state of one table file.
  struct VirtualFile {
    std::string Name;
    std::string Base;
    std::string Format;
    // The bytes last generated; shared read-only with the handles that read them.
    std::shared_ptr<const std::string> Content;
    // A hash of Content; the entity tag.
    std::string Hash;
    // When Content last changed.
    core::Time ModTime;
    // Until when Content counts as current; the zero time means expired.
    core::Time CacheExp;
    bool Deleted = false;
    // Counts the changes of state that make a running export's result outdated.
    std::uint64_t Version = 0;
  };

  // What a reader sees of a table file.
  struct Snapshot {
    std::shared_ptr<const std::string> Content;
    FileInfo Info;
  };

  VirtualFS(ResourceGateways gateways, VirtualFSOptions options, std::string tmpDir);

  // The table file of a normalised name, or null.
  VirtualFile* Find(std::string_view name);
  // The temporary file's path for a normalised office temporary name; refuses names that are not
  // one path element.
  core::Result<std::string> TempPath(std::string_view name) const;
  // Makes a table file's content current when it has expired; a failed generation keeps the
  // previous content and is printed when `logFailure`. Fails with ErrNotExist for a deleted file.
  core::Result<Snapshot> Current(VirtualFile& file, bool logFailure);
  // Stores generated content; the time and hash change only when the bytes do. Needs stateMu_.
  void SetContentLocked(VirtualFile& file, std::string content);
  // The metadata of a table file. Needs stateMu_.
  FileInfo InfoLocked(const VirtualFile& file) const;
  // Imports written bytes into a table file's resource (the save of a handle).
  core::Status Commit(const std::string& name, std::string_view bytes);
  // Runs an import under the server lock and, on success, lets the next read export afresh.
  core::Status ImportInto(VirtualFile& file, std::string_view bytes);
  // The entries of the root folder.
  std::vector<FileInfo> List();
  // The metadata of the root folder.
  FileInfo RootInfo() const;

  const ResourceGateways gateways_;
  const VirtualFSOptions options_;
  const std::string tmpDir_;
  const core::Time created_;
  // Keeps the calls to the platform server one at a time; taken before stateMu_, never after.
  std::mutex serverMu_;
  // Guards the state of the table files.
  std::mutex stateMu_;
  // The table files in table order; the set never changes.
  std::vector<VirtualFile> files_;
};

// Makes the temporary folder and the sixteen table files over `gateways`, printing the set-up lines.
std::shared_ptr<VirtualFS> NewVirtualFS(ResourceGateways gateways, VirtualFSOptions options = {});

}  // namespace dz::webdav
