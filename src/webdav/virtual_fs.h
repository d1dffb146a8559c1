#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/time.h"
#include "webdav/file_system.h"
#include "webdav/kept_versions.h"
#include "webdav/resource_gateway.h"
#include "webdav/workbook_token.h"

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

// Whether `name` is the name of one of the sixteen table files, with or without a leading slash.
bool IsTableFileName(std::string_view name);

// The gateway of each base name of VirtualFileConfigs.
using ResourceGateways = std::map<std::string, std::shared_ptr<ResourceGateway>, std::less<>>;

// Settings of a virtual file system.
struct VirtualFSOptions {
  // Refuses every write open of a table file.
  bool ReadOnly = false;
  // The largest content a table file or an office temporary file may be written with.
  std::size_t MaxFileBytes = 64u << 20;
  // How long generated content, and saved content, counts as current.
  core::Duration CacheLifetime = std::chrono::seconds(10);
  // How long a DELETE hides a table file from its client when no write or rename onto it follows.
  core::Duration DeletedLifetime = std::chrono::seconds(30);
  // How long after a client wrote an office temporary file its DELETE of a table file hides that
  // file from it (the office save sequence: temporary file, DELETE, rename onto the name).
  core::Duration TempWriteLifetime = std::chrono::minutes(1);
  // How long a failed generation is remembered: readers meanwhile get the failure at once.
  core::Duration FailureLifetime = std::chrono::seconds(3);
  // How many requests may wait for the platform server at a time; further requests that would
  // have to wait are refused (ErrBusy), so that some of the server's threads always stay free for
  // requests that need no platform call.
  std::size_t MaxWaitingForServer = 8;
  // How long a content that clients were served or saved is kept as the base of later saves.
  core::Duration KeptVersionLifetime = std::chrono::hours(1);
  // How many contents of each table file are kept at most (the current one included).
  std::size_t KeptVersionsPerFile = 32;
  // How many bytes the kept contents of one resource's files may hold besides their current ones.
  std::size_t KeptBytesPerResource = 64u << 20;
  // The clients that hold a lock on a table file now, by the file's name ("partners.csv"): the
  // versions they hold are kept while they do, and bytes saved by one of them stay the file's
  // content while saving them again would change nothing. None when empty.
  std::function<std::vector<ClientIdentity>(std::string_view name)> LockHolders;
  // The clock; the real time unless a test sets another.
  std::function<core::Time()> Clock = core::Now;
  // The folder in which the private temporary folder is made; the system's temporary folder when empty.
  std::string TempParent;
  // Checks a save before anything of it is imported: the base name and format of the table file
  // and the saved bytes; its failure refuses the save. None when empty.
  std::function<core::Status(std::string_view base, std::string_view format, std::string_view bytes)> CheckSave;
};

// The folder that `serve` publishes: sixteen table files (four resources in four formats) whose
// content is exported from the platform server on demand and kept for a short while, and whose
// saves are decoded, merged with the server's records and imported. Names that look like office
// temporary files are real files in a private temporary folder, so that an office application can
// save by writing a temporary file, deleting the document and renaming the temporary file onto it.
//
// Requests are served concurrently: the file table is guarded by a short lock; each resource is
// fetched once for all its files and readers of a resource being generated share that generation;
// one server lock keeps the calls to the platform server (and the process-wide state they touch)
// one at a time.
class VirtualFS : public FileSystem, public std::enable_shared_from_this<VirtualFS> {
 public:
  // Refused with ErrPermission: the folder has no subfolders.
  core::Status Mkdir(std::string_view name, std::uint32_t perm) override;
  // Opens the root, a table file (a read makes its content current and fails when that fails) or
  // an office temporary file.
  core::Result<std::unique_ptr<File>> OpenFile(std::string_view name, int flags, std::uint32_t perm) override;
  // Removes office lock files and changes nothing for a table file (records are never deleted by a
  // DELETE); refuses other names.
  core::Status RemoveAll(std::string_view name) override;
  // RemoveAll on behalf of `client`, which hides a table file from `client` alone for a while (until
  // it is written or imported again, at most DeletedLifetime) when `client` wrote an office
  // temporary file within TempWriteLifetime: an office program's save sequence.
  core::Status RemoveAllBy(std::string_view name, const ClientIdentity& client) override;
  // Whether a DELETE by `client` hides the table file `name` from it now.
  bool HiddenFrom(std::string_view name, const ClientIdentity& client) override;
  // Imports an office temporary file into the table file it is renamed onto; refuses other renames.
  core::Status Rename(std::string_view oldName, std::string_view newName) override;
  // Rename on behalf of `client`, whose save it is.
  core::Status RenameBy(std::string_view oldName, std::string_view newName, const ClientIdentity& client) override;
  // The metadata of the root, a table file (made current first; fails when that fails) or an
  // office temporary file.
  core::Result<FileInfo> Stat(std::string_view name) override;
  // The metadata of the root, a table file as last made (no platform call) or an office temporary file.
  core::Result<FileInfo> Lookup(std::string_view name) override;
  // Whether an If-Match list names a kept content of a table file.
  bool KeepsVersion(std::string_view name, std::string_view ifMatch) override;
  // Notes for each table file the lock covers that `client` took a lock on it now
  // (KeptVersions::Locked); saved bytes shown only for their saver's upload check give way to the
  // records at the next read.
  void LockedBy(std::string_view name, const ClientIdentity& client) override;

  // The private temporary folder ("/tmp" when it could not be made).
  const std::string& TempDir() const { return tmpDir_; }
  // Removes the temporary folder with everything in it (unless it is "/tmp") and prints the
  // clean-up line or a warning.
  void RemoveTempDir() const;

 private:
  friend class VirtualFileHandle;
  friend class VirtualDir;
  friend std::shared_ptr<VirtualFS> NewVirtualFS(ResourceGateways gateways, VirtualFSOptions options);

  // One published resource: its gateway and the records of its last fetch.
  struct Resource {
    std::shared_ptr<ResourceGateway> Gateway;
    // One fetch of the resource at a time; the files that wait here share its records.
    std::mutex FetchMu;
    // One generation of each file (by format index) at a time; readers that wait share its result,
    // while the resource's other files are encoded beside it.
    std::unique_ptr<std::mutex[]> EncodingMu;
    // The records of the last fetch, kept until every format was encoded from them or they expire.
    std::shared_ptr<const RecordSnapshot> Records;
    core::Time RecordsExp;
    // The formats (bit per format index) encoded from Records.
    std::uint32_t Encoded = 0;
    // Counts the saves; a fetch or encoding that a save overtook is not kept.
    std::uint64_t Version = 0;
    // One save of the resource at a time, from choosing its base to keeping what it saved; taken
    // before serverMu_ and stateMu_.
    std::mutex SaveMu;
  };

  // The state of one table file.
  struct VirtualFile {
    std::string Name;
    std::string Format;
    // The file's resource and the format's place in the resource's formats.
    Resource* Res = nullptr;
    std::size_t FormatIndex = 0;
    // The bytes last generated or saved; shared read-only with the handles that read them.
    std::shared_ptr<const std::string> Content;
    // When Content is bytes a client saved, the records its rows without identifier stand for
    // (see BaseVersion); null for generated content.
    std::shared_ptr<const std::vector<std::string>> SavedRows;
    // The saved records as the save decoded them, when it did.
    std::shared_ptr<const DecodedSave> SavedDecoded;
    // The client that saved Content, and until when the saved bytes are shown whatever the
    // records (also when another file's save changes them).
    ClientIdentity SavedBy;
    core::Time SavedUntil;
    // A hash of Content; the entity tag.
    std::string Hash;
    // The token of a workbook Content that this program generated; empty for saved content and
    // the other formats.
    std::string Token;
    // When Content last changed.
    core::Time ModTime;
    // Until when Content counts as current; the zero time means expired.
    core::Time CacheExp;
    // Until when a DELETE hides the file from the client that sent it, DeletedBy; the zero time
    // means shown.
    core::Time DeletedUntil;
    ClientIdentity DeletedBy;
    // The last generation's failure and until when it is remembered.
    std::optional<core::Error> Failure;
    core::Time FailedUntil;
    // The contents clients were served or saved lately (kept through a DELETE): the bases a save
    // is merged against.
    KeptVersions Versions;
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
  // A place among the requests that wait for the platform server (MaxWaitingForServer), held
  // until the slot goes.
  class WaitingSlot {
   public:
    WaitingSlot() = default;
    WaitingSlot(const WaitingSlot&) = delete;
    WaitingSlot& operator=(const WaitingSlot&) = delete;
    ~WaitingSlot();
    // Takes a place when one is free; false when none is. Needs stateMu_.
    bool TakeLocked(VirtualFS& fs);

   private:
    VirtualFS* fs_ = nullptr;
  };

  // Makes a table file's content current when it has expired: content a client saved stays while
  // it shows the fetched records (RecordSnapshot::Shows), else the records are encoded. A failed generation fails
  // (wrapping ErrBadGateway; the previous content is kept for later saves, not served) and is printed when
  // `logFailure`; so does a generation that would wait while MaxWaitingForServer requests already
  // do (ErrBusy), unless the request it runs for was `counted` among them already.
  core::Result<Snapshot> Current(VirtualFile& file, bool logFailure, bool counted = false);
  // The answer for a file that needs no generation now (current, or failed a moment ago),
  // printing a remembered failure when `logFailure`. Needs stateMu_.
  std::optional<core::Result<Snapshot>> SettledLocked(VirtualFile& file, core::Time now, bool logFailure);
  // What a reader sees of a table file. Needs stateMu_.
  Snapshot SnapshotLocked(const VirtualFile& file) const;
  // Remembers a failed generation of `file` as a failure of the platform server (ErrBadGateway),
  // prints it when `logFailure` and gives it. Needs stateMu_.
  core::Error FailLocked(VirtualFile& file, const core::Error& failure, core::Time now, bool logFailure);
  // Stores generated content, or saved content with `savedRows`; the time and hash change only
  // when the bytes do. Needs stateMu_.
  void SetContentLocked(VirtualFile& file, std::string content,
                        std::shared_ptr<const std::vector<std::string>> savedRows = nullptr);
  // The metadata of a table file. Needs stateMu_.
  FileInfo InfoLocked(const VirtualFile& file) const;
  // Keeps `file`'s content as a version with `rows` and `token`, within the limits of the options.
  // Needs stateMu_.
  void KeepVersionLocked(VirtualFile& file, std::shared_ptr<const std::vector<std::string>> rows,
                         VersionToken token = {});
  // The clients that hold a lock on `file` now.
  std::vector<ClientIdentity> LockHoldersOf(const VirtualFile& file) const;
  // Pins the versions of `file` that lock holders hold and prunes the others. Needs stateMu_.
  void PruneVersionsLocked(VirtualFile& file, core::Time now);
  // The versions a save of `file` by `client` may have been made from: the kept content that
  // `ifMatch` names; else, for a workbook that carries `token`, the versions it may have been made
  // from (KeptVersions::Tokened; every kept content, outdated, when none is or the token is not
  // this run's); else the copies `client` holds, of `file` and, newer than that, of the
  // resource's other files; else every kept content of `file` (outdated when the client's copy
  // of it is no longer kept). Needs stateMu_.
  SaveBases BasesLocked(VirtualFile& file, const ClientIdentity& client, std::string_view ifMatch,
                        const std::optional<std::string>& token);
  // Imports written bytes into a table file's resource (the save of a handle by `client`);
  // `ifMatch`, when not empty, names the kept content the bytes were made from.
  core::Status Commit(const std::string& name, std::string_view bytes, const ClientIdentity& client,
                      std::string_view ifMatch);
  // Runs an import under the server lock, one save of the resource at a time, merged against one
  // base among BasesLocked. `file` then shows the saved bytes; when records were imported, every
  // other file of the resource becomes stale, except one saved a moment ago (SavedUntil).
  core::Status ImportInto(VirtualFile& file, std::string_view bytes, const ClientIdentity& client,
                          std::string_view ifMatch = {});
  // Notes that `client` wrote an office temporary file now.
  void NoteTempWrite(const ClientIdentity& client);
  // Notes that `client` was served the content of the table file `name` whose hash is `hash` by a
  // GET whose If-None-Match list was `ifNoneMatch`.
  void NoteServed(std::string_view name, const ClientIdentity& client, std::string_view hash,
                  std::string_view ifNoneMatch);
  // The entries of the root folder, generated by a few workers at once for a request that counts
  // once among those waiting for the server; a file whose content cannot be made fails the
  // listing.
  core::Result<std::vector<FileInfo>> List();
  // The metadata of the root folder.
  FileInfo RootInfo() const;

  const VirtualFSOptions options_;
  const std::string tmpDir_;
  const core::Time created_;
  // The tokens of the workbooks this run serves.
  const WorkbookTokens tokens_;
  // Keeps the calls to the platform server one at a time; taken after an EncodingMu and a FetchMu
  // and before stateMu_, never the other way round.
  std::mutex serverMu_;
  // Guards the state of the table files and resources.
  std::mutex stateMu_;
  // The requests that wait for a generation now.
  std::size_t waiting_ = 0;
  // The resources in table order.
  std::vector<std::unique_ptr<Resource>> resources_;
  // The table files in table order; the set never changes.
  std::vector<VirtualFile> files_;
  // The clients that wrote an office temporary file lately, with when they last did, oldest first;
  // at most 64 of them (NoteTempWrite). Guarded by stateMu_.
  std::vector<std::pair<ClientIdentity, core::Time>> tempWriters_;
};

// Makes the temporary folder and the sixteen table files over `gateways`, printing the set-up lines.
std::shared_ptr<VirtualFS> NewVirtualFS(ResourceGateways gateways, VirtualFSOptions options = {});

}  // namespace dz::webdav
