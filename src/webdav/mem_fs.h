#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "webdav/file_system.h"

namespace dz::webdav {

// A file system held in memory, for tests and demonstrations. Content written through a handle
// takes effect when the handle is closed; the modification time and content hash change only
// when the bytes do.
class MemFS : public FileSystem {
 public:
  // An empty file system (just the root folder) whose files may hold at most `maxFileBytes`.
  explicit MemFS(std::size_t maxFileBytes = 64u << 20);

  // See FileSystem.
  core::Status Mkdir(std::string_view name, std::uint32_t perm) override;
  // See FileSystem.
  core::Result<std::unique_ptr<File>> OpenFile(std::string_view name, int flags, std::uint32_t perm) override;
  // See FileSystem.
  core::Status RemoveAll(std::string_view name) override;
  // See FileSystem.
  core::Status Rename(std::string_view oldName, std::string_view newName) override;
  // See FileSystem.
  core::Result<FileInfo> Stat(std::string_view name) override;

 private:
  friend class MemFile;
  // One stored file or folder.
  struct Node {
    bool IsDir = false;
    std::uint32_t Mode = 0;
    core::Time ModTime;
    std::shared_ptr<const std::string> Content;
    std::string Hash;
  };

  FileInfo InfoLocked(const std::string& path, const Node& node) const;
  std::vector<FileInfo> ListLocked(const std::string& dir) const;
  core::Status CommitLocked(const std::string& path, std::string content);

  const std::size_t maxFileBytes_;
  mutable std::mutex mu_;
  // Every node by its clean path; the children of a folder follow it in this order.
  std::map<std::string, Node> nodes_;
};

}  // namespace dz::webdav
