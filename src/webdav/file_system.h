#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/types/time.h"

namespace dz::webdav {

// Metadata of one file or folder.
struct FileInfo {
  // The base name ("/" for the root folder).
  std::string Name;
  // The content length in bytes (0 for folders).
  std::int64_t Size = 0;
  // The permission bits, e.g. 0644.
  std::uint32_t Mode = 0;
  // Whether this is a folder.
  bool IsDir = false;
  // The time the content last changed.
  core::Time ModTime;
  // A hash of the content when the file system knows one; it becomes the entity tag.
  std::optional<std::string> ContentHash;
};

// The client a request comes from, as far as a file system that remembers what each client was
// served tells clients apart: the host of its address (not the port, which changes with every
// connection) and its User-Agent. Both empty when not known.
struct ClientIdentity {
  // The host part of the peer's address ("127.0.0.1", "[::1]").
  std::string Host;
  // The User-Agent header, empty without one.
  std::string Agent;

  // Whether the client is known at all.
  bool Known() const { return !Host.empty() || !Agent.empty(); }
  // Whether two identities name the same client.
  bool operator==(const ClientIdentity&) const = default;
};

// An open file or folder. Handles are used by one request at a time.
class File {
 public:
  virtual ~File() = default;
  // Copies bytes from the position into `buffer` and advances the position; 0 at the end.
  virtual core::Result<std::size_t> Read(std::span<char> buffer) = 0;
  // Copies bytes from `offset` into `buffer` without moving the position; fewer than asked at the end.
  virtual core::Result<std::size_t> ReadAt(std::span<char> buffer, std::int64_t offset) = 0;
  // Writes `data` at the position and advances it; returns the number of bytes written.
  virtual core::Result<std::size_t> Write(std::string_view data) = 0;
  // Moves the position relative to the start (SEEK_SET), the position (SEEK_CUR) or the end (SEEK_END).
  virtual core::Result<std::int64_t> Seek(std::int64_t offset, int whence) = 0;
  // Finishes the handle; written content takes effect here at the latest.
  virtual core::Status Close() = 0;
  // The entries of a folder (all of them when `count` <= 0).
  virtual core::Result<std::vector<FileInfo>> Readdir(int count) = 0;
  // The metadata of the open file.
  virtual core::Result<FileInfo> Stat() = 0;
  // Tells a handle opened for reading that its content was served to `client` by a GET whose
  // If-None-Match list was `ifNoneMatch` (empty for none); a file system that keeps nothing per
  // client ignores it.
  virtual void ServedTo(const ClientIdentity& /*client*/, std::string_view /*ifNoneMatch*/) {}
  // Tells a handle opened for writing which client writes it and, by an If-Match list of entity
  // tags (see FileSystem::KeepsVersion; empty for none), which content the bytes were made from; a
  // file system without versions ignores it.
  virtual void SaveFrom(const ClientIdentity& /*client*/, std::string_view /*ifMatch*/) {}
};

// A tree of files and folders addressed by slash-separated names ("/a/b"; "/" is the root).
// Implementations are safe to call from several threads at once.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Creates a folder; fails with ErrExist when the name is taken, ErrNotExist without a parent.
  virtual core::Status Mkdir(std::string_view name, std::uint32_t perm) = 0;
  // Opens a file with the usual open flags (O_RDONLY, O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_EXCL).
  virtual core::Result<std::unique_ptr<File>> OpenFile(std::string_view name, int flags, std::uint32_t perm) = 0;
  // Removes a file or a folder with everything in it; a missing name is no error.
  virtual core::Status RemoveAll(std::string_view name) = 0;
  // Moves a file or folder to a new name; an existing file at the new name is replaced.
  virtual core::Status Rename(std::string_view oldName, std::string_view newName) = 0;
  // RemoveAll on behalf of `client`; a file system that keeps nothing per client removes as
  // RemoveAll does.
  virtual core::Status RemoveAllBy(std::string_view name, const ClientIdentity& /*client*/) { return RemoveAll(name); }
  // Whether the file `name` is hidden from `client` alone (by its own RemoveAllBy) while the others
  // still see it; never by default.
  virtual bool HiddenFrom(std::string_view /*name*/, const ClientIdentity& /*client*/) { return false; }
  // Rename on behalf of `client`; a file system that keeps nothing per client renames as Rename does.
  virtual core::Status RenameBy(std::string_view oldName, std::string_view newName, const ClientIdentity& /*client*/) {
    return Rename(oldName, newName);
  }
  // The metadata of a name.
  virtual core::Result<FileInfo> Stat(std::string_view name) = 0;
  // The metadata of a name as far as it is known without work: whether it exists and is a folder.
  // A file system that makes content on demand may give the size and hash of the content it last
  // made instead of making it current. For requests that only need to know what a name is.
  virtual core::Result<FileInfo> Lookup(std::string_view name) { return Stat(name); }
  // Whether an If-Match list of entity tags names content that the file `name` had and that the
  // file system keeps as the base of a save made from it; none by default.
  virtual bool KeepsVersion(std::string_view /*name*/, std::string_view /*ifMatch*/) { return false; }
  // Tells the file system that `client` took a new lock on `name` (on every file inside it, for a
  // folder locked with depth infinity); a file system that keeps nothing per client ignores it.
  virtual void LockedBy(std::string_view /*name*/, const ClientIdentity& /*client*/) {}
};

// The error kind of a name that does not exist ("file does not exist").
const core::Error& ErrNotExist();
// The error kind of a name that is already taken ("file already exists").
const core::Error& ErrExist();
// The error kind of an operation the file system refuses ("permission denied").
const core::Error& ErrPermission();
// The error kind of content or a request over a limit ("file too large").
const core::Error& ErrTooLarge();
// The error kind of a file used where a folder is needed ("not a directory").
const core::Error& ErrNotDir();
// The error kind of a folder used where a file is needed ("is a directory").
const core::Error& ErrIsDir();
// The error kind of arguments the operation cannot work with ("invalid argument").
const core::Error& ErrInvalid();
// The error kind of written content that the file system cannot take in as it is, e.g. content
// that does not decode or that breaks the rules of what it stands for ("content rejected").
const core::Error& ErrConflict();
// The error kind of a failure of a server that the file system passes written content on to
// ("upstream server failed").
const core::Error& ErrBadGateway();

// The error kind of content that cannot be made now because the file system is busy with other
// requests; asking again a moment later may succeed ("service unavailable").
const core::Error& ErrBusy();

// An error with the text of `err` whose kind is ErrConflict.
core::Error AsConflict(const core::Error& err);
// An error with the text of `err` whose kind is ErrBadGateway.
core::Error AsBadGateway(const core::Error& err);

// The hash that stands for a file content (the first 16 bytes of its SHA-256, in hexadecimal);
// file systems give it as FileInfo::ContentHash.
std::string ContentHashOf(std::string_view content);

// Reads a whole file from its start; fails with ErrTooLarge when it holds more than `maxBytes`.
core::Result<std::string> ReadAll(File& file, std::size_t maxBytes);

}  // namespace dz::webdav
