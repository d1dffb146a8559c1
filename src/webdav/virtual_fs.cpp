#include "webdav/virtual_fs.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "core/console.h"
#include "core/fmt.h"
#include "core/unicode.h"
#include "webdav/freed_memory.h"
#include "webdav/log_line.h"
#include "webdav/memory_file.h"
#include "webdav/office_import.h"
#include "webdav/office_temp_dir.h"
#include "webdav/temp_files.h"

namespace dz::webdav {

// Names and errors in these lines come from clients and the platform server: they are escaped.
using logline::Printf;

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
    core::Status saved = fs_->Commit(name_, buffer_, client_, base_);
    Printf("[virtualfs] %s updated (%d bytes)\n", name_, buffer_.size());
    return saved;
  }

  core::Result<std::vector<FileInfo>> Readdir(int) override { return core::Fail(ErrNotDir()); }

  void ServedTo(const ClientIdentity& client, std::string_view ifNoneMatch) override {
    if (!write_ && info_.ContentHash) fs_->NoteServed(info_.Name, client, *info_.ContentHash, ifNoneMatch);
  }

  void SaveFrom(const ClientIdentity& client, std::string_view ifMatch) override {
    client_ = client;
    base_ = ifMatch;
  }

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
  // The client that writes the bytes, and the If-Match list that names the content they were made
  // from (empty for none).
  ClientIdentity client_;
  std::string base_;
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

bool IsTableFileName(std::string_view name) {
  if (name.starts_with('/')) name.remove_prefix(1);
  for (const auto& [base, config] : VirtualFileConfigs()) {
    if (!name.starts_with(base) || name.size() <= base.size() || name[base.size()] != '.') continue;
    if (std::ranges::find(config.Formats, name.substr(base.size() + 1)) != config.Formats.end()) return true;
  }
  return false;
}

std::shared_ptr<VirtualFS> NewVirtualFS(ResourceGateways gateways, VirtualFSOptions options) {
  std::string tmpDir = CreateOfficeTempDir(options.TempParent).string();
  std::shared_ptr<VirtualFS> fs(new VirtualFS(std::move(gateways), std::move(options), std::move(tmpDir)));
  Printf("[virtualfs] using temp dir for Office files: %s\n", fs->tmpDir_);
  Printf("[virtualfs] initialized %d virtual files\n", fs->files_.size());
  return fs;
}

VirtualFS::VirtualFS(ResourceGateways gateways, VirtualFSOptions options, std::string tmpDir)
    : options_(std::move(options)), tmpDir_(std::move(tmpDir)), created_(options_.Clock()) {
  const auto empty = std::make_shared<const std::string>();
  const std::string emptyHash = ContentHashOf("");
  for (const auto& [base, config] : VirtualFileConfigs()) {
    auto resource = std::make_unique<Resource>();
    resource->EncodingMu = std::make_unique<std::mutex[]>(config.Formats.size());
    if (auto gateway = gateways.find(base); gateway != gateways.end()) resource->Gateway = gateway->second;
    for (std::size_t i = 0; i < config.Formats.size(); ++i) {
      VirtualFile file;
      file.Name = base + "." + config.Formats[i];
      file.Format = config.Formats[i];
      file.Versions = KeptVersions(file.Format);
      file.Res = resource.get();
      file.FormatIndex = i;
      file.Content = empty;
      file.Hash = emptyHash;
      file.ModTime = created_;
      files_.push_back(std::move(file));
    }
    resources_.push_back(std::move(resource));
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

void VirtualFS::SetContentLocked(VirtualFile& file, std::string content,
                                 std::shared_ptr<const std::vector<std::string>> savedRows) {
  if (file.SavedRows != savedRows || !savedRows) file.SavedDecoded.reset();
  file.SavedRows = std::move(savedRows);
  if (content == *file.Content) return;
  file.Hash = ContentHashOf(content);
  file.Content = std::make_shared<const std::string>(std::move(content));
  file.ModTime = options_.Clock();
}

VirtualFS::Snapshot VirtualFS::SnapshotLocked(const VirtualFile& file) const {
  return Snapshot{file.Content, InfoLocked(file)};
}

std::optional<core::Result<VirtualFS::Snapshot>> VirtualFS::SettledLocked(VirtualFile& file, core::Time now,
                                                                          bool logFailure) {
  Resource& res = *file.Res;
  if (res.Records && now.After(res.RecordsExp)) res.Records.reset();
  if (!now.After(file.CacheExp)) return SnapshotLocked(file);
  if (file.Failure && file.FailedUntil.After(now)) {
    if (logFailure) Printf("[virtualfs] error generating %s: %v\n", file.Name, *file.Failure);
    return core::Fail(*file.Failure);
  }
  return std::nullopt;
}

core::Error VirtualFS::FailLocked(VirtualFile& file, const core::Error& failure, core::Time now, bool logFailure) {
  if (logFailure) Printf("[virtualfs] error generating %s: %v\n", file.Name, failure);
  // The content was to come from the platform server's records: the server failed, or gave
  // records this format cannot show.
  file.Failure = AsBadGateway(failure);
  file.FailedUntil = now.Add(options_.FailureLifetime);
  return *file.Failure;
}

VirtualFS::WaitingSlot::~WaitingSlot() {
  if (fs_ == nullptr) return;
  std::lock_guard state(fs_->stateMu_);
  --fs_->waiting_;
}

bool VirtualFS::WaitingSlot::TakeLocked(VirtualFS& fs) {
  if (fs.waiting_ >= fs.options_.MaxWaitingForServer) return false;
  ++fs.waiting_;
  fs_ = &fs;
  return true;
}

core::Result<VirtualFS::Snapshot> VirtualFS::Current(VirtualFile& file, bool logFailure, bool counted) {
  Resource& res = *file.Res;
  WaitingSlot slot;
  {
    std::lock_guard state(stateMu_);
    const core::Time now = options_.Clock();
    if (auto settled = SettledLocked(file, now, logFailure)) return std::move(*settled);
    if (!counted && !slot.TakeLocked(*this)) {
      // Refused without remembering it, so that the next reader tries again; the previous content
      // is not served, as it may no longer be the server's.
      const core::Error busy(core::Sprintf("%d requests already wait for the platform server", waiting_), ErrBusy());
      if (logFailure) Printf("[virtualfs] error generating %s: %v\n", file.Name, busy);
      return core::Fail(busy);
    }
  }

  // Readers of a file being generated wait here and find it generated (or failed) afterwards.
  std::lock_guard generation(res.EncodingMu[file.FormatIndex]);
  std::shared_ptr<const RecordSnapshot> records;
  std::uint64_t version = 0;
  // The file's content when a client saved it, checked against the records before it is replaced,
  // and who saved it; the token of the workbook it shows when this program generated it.
  SavedContent saved;
  ClientIdentity saver;
  std::string shownToken;
  // Takes the above from the file and its resource. Needs stateMu_.
  const auto noteLocked = [&] {
    version = res.Version;
    records = res.Records;
    if (file.SavedRows) saved = SavedContent{{file.Content, file.SavedRows, file.Format}, file.SavedDecoded};
    saver = file.SavedBy;
    shownToken = file.Token;
  };
  {
    std::lock_guard state(stateMu_);
    if (auto settled = SettledLocked(file, options_.Clock(), logFailure)) return std::move(*settled);
    noteLocked();
  }
  // The files of a resource share one fetch: the first fetches, the others find its records (or
  // its remembered failure) when they get here.
  std::unique_lock fetching(res.FetchMu, std::defer_lock);
  if (!records) {
    fetching.lock();
    std::lock_guard state(stateMu_);
    if (auto settled = SettledLocked(file, options_.Clock(), logFailure)) return std::move(*settled);
    noteLocked();
  }
  if (!records) {
    core::Result<std::shared_ptr<const RecordSnapshot>> fetched =
        core::Fail(core::Errorf("no gateway for %s", file.Name));
    if (res.Gateway) {
      std::lock_guard server(serverMu_);
      fetched = res.Gateway->Fetch();
    }
    std::lock_guard state(stateMu_);
    const core::Time now = options_.Clock();
    if (!fetched) {
      // The resource failed for all its files: their readers meanwhile need not try again.
      for (VirtualFile& other : files_) {
        if (other.Res == &res) FailLocked(other, fetched.error(), now, logFailure && &other == &file);
      }
      return core::Fail(*file.Failure);
    }
    records = std::move(*fetched);
    if (version == res.Version) {
      res.Records = records;
      res.RecordsExp = now.Add(options_.CacheLifetime);
      res.Encoded = 0;
    }
  }
  if (fetching.owns_lock()) fetching.unlock();
  // Saved bytes that still show the records stay as they are, so that a client that mirrors the
  // file finds the size, time and entity tag it saved until the records change. While the client
  // that saved them holds a lock (an office program with the document open), that holds as long
  // as saving them again would change nothing; otherwise only while every cell is exactly the
  // records', so that no client reads the saving program's forms of numbers for the records.
  // A workbook carries the token that names it.
  std::string token;
  core::Result<std::string> content = records->Encode(
      file.Format, file.Format == "xlsx" ? tokens_.Stamp(shownToken, token) : recordio::WorkbookProperties{});
  bool keepsSaved = false;
  if (content && saved.Version.Rows) {
    const std::vector<ClientIdentity> lockHolders = LockHoldersOf(file);
    const bool saverLocks = saver.Known() && std::ranges::find(lockHolders, saver) != lockHolders.end();
    keepsSaved =
        records->Shows(saved, file.Format, saverLocks ? ShowRule::SavingChangesNothing : ShowRule::Exactly, *content);
  }
  bool released = false;
  core::Result<Snapshot> result = core::Fail(core::NewError("not generated"));
  {
    std::lock_guard state(stateMu_);
    const core::Time now = options_.Clock();
    if (!content) {
      result = core::Fail(FailLocked(file, content.error(), now, logFailure));
    } else if (version == res.Version && (!keepsSaved || file.Content == saved.Version.Bytes)) {
      // Saved bytes replaced meanwhile are neither kept nor replaced.
      if (!keepsSaved) {
        SetContentLocked(file, std::move(*content));
        file.Token = token;
      }
      file.CacheExp = now.Add(options_.CacheLifetime);
      file.Failure.reset();
      KeepVersionLocked(file, nullptr, keepsSaved ? VersionToken{} : VersionToken{token, !token.empty()});
    }
    if (content && res.Records == records) {
      // Once every file of the resource is encoded, the records are no longer needed.
      res.Encoded |= 1u << file.FormatIndex;
      std::uint32_t all = 0;
      for (const VirtualFile& other : files_) {
        if (other.Res == &res) all |= 1u << other.FormatIndex;
      }
      if (res.Encoded == all) {
        res.Records.reset();
        released = true;
      }
    }
    if (content) result = SnapshotLocked(file);
  }
  if (released) {
    // The records go with the last reference, outside the locks; their memory goes back at once,
    // so that a run of cold listings does not grow the process.
    records.reset();
    ReturnFreedMemoryNow();
  }
  return result;
}

std::vector<ClientIdentity> VirtualFS::LockHoldersOf(const VirtualFile& file) const {
  if (!options_.LockHolders) return {};
  return options_.LockHolders(file.Name);
}

void VirtualFS::PruneVersionsLocked(VirtualFile& file, core::Time now) {
  file.Versions.Pin(LockHoldersOf(file));
  file.Versions.Prune(now.Add(-options_.KeptVersionLifetime), options_.KeptVersionsPerFile);
}

void VirtualFS::KeepVersionLocked(VirtualFile& file, std::shared_ptr<const std::vector<std::string>> rows,
                                  VersionToken token) {
  const core::Time now = options_.Clock();
  file.Versions.Keep(file.Content, file.Hash, now, std::move(rows), std::move(token));
  for (VirtualFile& other : files_) {
    if (other.Res == file.Res) PruneVersionsLocked(other, now);
  }
  // Over the resource's byte limit, the oldest versions of its files go first.
  const auto older = [&] {
    std::size_t bytes = 0;
    for (const VirtualFile& other : files_) {
      if (other.Res == file.Res) bytes += other.Versions.OlderBytes();
    }
    return bytes;
  };
  while (older() > options_.KeptBytesPerResource) {
    VirtualFile* oldest = nullptr;
    for (VirtualFile& other : files_) {
      if (other.Res != file.Res || other.Versions.OlderBytes() == 0) continue;
      if (oldest == nullptr || oldest->Versions.OldestSeen().After(other.Versions.OldestSeen())) oldest = &other;
    }
    if (oldest == nullptr) break;
    oldest->Versions.DropOldest();
  }
}

SaveBases VirtualFS::BasesLocked(VirtualFile& file, const ClientIdentity& client, std::string_view ifMatch,
                                 const std::optional<std::string>& token) {
  const core::Time now = options_.Clock();
  for (VirtualFile& other : files_) {
    if (other.Res == file.Res) PruneVersionsLocked(other, now);
  }
  if (!ifMatch.empty()) {
    if (auto named = file.Versions.Named(ifMatch)) return SaveBases{{std::move(*named)}, BaseChoice::ClientsCopies};
  }
  // A workbook names the version it was made from; one no longer kept (or from an earlier run)
  // may not hold what the client saw, so the save may change nothing.
  if (token) {
    std::vector<BaseVersion> made;
    if (tokens_.Ours(*token)) made = file.Versions.Tokened(client, *token);
    if (!made.empty()) return SaveBases{std::move(made), BaseChoice::ClientsCopies};
    return SaveBases{file.Versions.All(), BaseChoice::ClosestKept, true};
  }
  // The client's copy of the file first, then the newer copies it holds of the other files: a
  // document saved under another of the resource's names (Save As) was made from one of those.
  SaveBases bases{{}, BaseChoice::ClientsCopies};
  const std::optional<KeptVersions::Holding> own = file.Versions.HeldBy(client);
  if (own && own->Version) bases.Versions.push_back(*own->Version);
  // A copy of the file that is no longer kept is one no other file's copy can stand in for: the
  // client may have edited it long before it fetched those.
  const bool lost = own && !own->Version;
  for (const VirtualFile& other : files_) {
    if (lost || other.Res != file.Res || &other == &file) continue;
    auto held = other.Versions.HeldBy(client);
    if (held && held->Version && (!own || held->Noted.After(own->Noted))) bases.Versions.push_back(*held->Version);
  }
  if (!bases.Versions.empty()) return bases;
  // Without a copy of the client's the closest kept content stands in; when the client's copy is
  // one that is no longer kept, that may not hold what the client saw, so the save may change
  // nothing.
  return SaveBases{file.Versions.All(), BaseChoice::ClosestKept, own.has_value()};
}

core::Status VirtualFS::ImportInto(VirtualFile& file, std::string_view bytes, const ClientIdentity& client,
                                   std::string_view ifMatch) {
  Resource& res = *file.Res;
  if (!res.Gateway) return core::Fail(core::Errorf("no gateway for %s: %w", file.Name, ErrBadGateway()));
  if (options_.CheckSave) {
    const std::string_view base = std::string_view(file.Name).substr(0, file.Name.size() - file.Format.size() - 1);
    if (auto fits = options_.CheckSave(base, file.Format, bytes); !fits) return fits;
  }
  // The token a workbook carries, read within the bounds of a workbook's reading.
  const std::optional<std::string> token = file.Format == "xlsx" ? WorkbookTokenOf(bytes) : std::nullopt;
  // One save of the resource at a time, so that each is compared with what the one before left:
  // a save sent again while the first is still running finds the first one's rows.
  std::lock_guard saving(res.SaveMu);
  SaveBases bases;
  {
    std::lock_guard state(stateMu_);
    bases = BasesLocked(file, client, ifMatch, token);
  }
  SaveOutcome outcome;
  {
    std::lock_guard server(serverMu_);
    auto imported = res.Gateway->Import(bytes, file.Format, bases);
    if (!imported) return core::Fail(imported.error());
    outcome = std::move(*imported);
  }
  bases = SaveBases{};
  // Bytes that an office program's default import reads into other cells than this program did
  // (a ";" left unquoted in a file stored with ",", a "," in a file stored with ";"), or would store
  // again rounded (a long number in exponent form), are not kept as the file's content: a program
  // that opened them again would take such a cell for two and store the record shifted, or store
  // another number. Nor are bytes whose header or rows are not those this program writes (fewer
  // or renamed columns, blank rows): every reader is to get every column of the records, not one
  // script's selection. Saved by a client that holds no lock on the file (rclone, a script) they are
  // still shown for the cache's lifetime, as it checks its upload, until a client locks the file
  // (LockedBy); an office program stores under its lock and may reopen the file at once, so saved
  // under a lock they are not shown at all.
  const bool kept = outcome.AsWritten && OfficeReadsCellsAlike(file.Format, bytes);
  const std::vector<ClientIdentity> lockHolders = LockHoldersOf(file);
  const bool saverLocks = std::ranges::find(lockHolders, client) != lockHolders.end();
  const bool shown = kept || !saverLocks;
  std::lock_guard state(stateMu_);
  const core::Time now = options_.Clock();
  // A fetch or encoding that this save overtook is not kept: it may not show the save.
  ++res.Version;
  if (outcome.Imported) {
    // Every file of the resource shows the records as they were: the next read exports afresh. A
    // save that changed nothing leaves the other files, and the bytes saved to them, as they are;
    // so does one that changed records for bytes saved a moment ago, which a client that checks
    // its upload must find as it sent them.
    res.Records.reset();
    for (VirtualFile& other : files_) {
      if (other.Res != &res || other.SavedUntil.After(now)) continue;
      other.CacheExp = core::Time{};
      other.Failure.reset();
    }
  }
  // The saved file shows what was saved, so that a client that checks its upload finds its bytes;
  // bytes that are not shown give way to the records as this program writes them at the next read.
  auto rows = std::make_shared<const std::vector<std::string>>(std::move(outcome.Rows));
  SetContentLocked(file, std::string(bytes), kept ? rows : nullptr);
  file.Token.clear();
  if (kept) file.SavedDecoded = std::move(outcome.Decoded);
  file.CacheExp = shown ? now.Add(options_.CacheLifetime) : core::Time{};
  file.SavedUntil = file.CacheExp;
  file.SavedBy = client;
  file.DeletedUntil = core::Time{};
  KeepVersionLocked(file, std::move(rows), VersionToken{token.value_or(""), false});
  file.Versions.Saved(client, file.Hash, saverLocks, now);
  return {};
}

void VirtualFS::NoteServed(std::string_view name, const ClientIdentity& client, std::string_view hash,
                           std::string_view ifNoneMatch) {
  VirtualFile* file = Find(name);
  if (file == nullptr) return;
  const std::vector<ClientIdentity> lockHolders = LockHoldersOf(*file);
  const bool locking = std::ranges::find(lockHolders, client) != lockHolders.end();
  std::lock_guard state(stateMu_);
  file->Versions.Served(client, hash, ifNoneMatch, locking, options_.Clock());
}

void VirtualFS::LockedBy(std::string_view rawName, const ClientIdentity& client) {
  const std::string_view name = Normalise(rawName);
  std::lock_guard state(stateMu_);
  const core::Time now = options_.Clock();
  for (VirtualFile& file : files_) {
    if (!name.empty() && file.Name != name) continue;
    file.Versions.Locked(client, now);
    // Saved bytes that an office program's import reads into other cells, or that lack columns
    // or hold blank rows (kept without their rows), are shown only for the saver's check of its
    // upload: an office program locks the file it opens, and would load them split and store every
    // split cell as an edit, or miss the columns, so from its lock on the file shows the records
    // as this program writes them.
    if (file.SavedUntil.After(now) && !file.SavedRows) {
      file.CacheExp = core::Time{};
      file.SavedUntil = core::Time{};
    }
  }
}

core::Status VirtualFS::Commit(const std::string& name, std::string_view bytes, const ClientIdentity& client,
                               std::string_view ifMatch) {
  VirtualFile* file = Find(name);
  if (file == nullptr) return core::Fail(core::Errorf("close %s: %w", name, ErrNotExist()));
  if (auto imported = ImportInto(*file, bytes, client, ifMatch); !imported) {
    Printf("[virtualfs] error importing %s: %v\n", name, imported.error());
    return imported;
  }
  Printf("[virtualfs] successfully imported %s\n", name);
  return {};
}

core::Result<std::vector<FileInfo>> VirtualFS::List() {
  // The listing waits for the platform server as one request, however many workers make its files;
  // without a free place each file that needs the server is refused as a single read would be.
  WaitingSlot slot;
  bool counted = false;
  {
    std::lock_guard state(stateMu_);
    counted = slot.TakeLocked(*this);
  }
  // A few workers take the files in table order, so the formats of a resource are encoded side by
  // side from its one fetch instead of one after another.
  constexpr std::size_t kWorkers = 4;
  std::vector<std::optional<core::Result<FileInfo>>> infos(files_.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < files_.size(); i = next++) {
      auto current = Current(files_[i], false, counted);
      infos[i] = current ? core::Result<FileInfo>(std::move(current->Info)) : core::Fail(current.error());
    }
  };
  {
    std::vector<std::jthread> helpers;
    try {
      for (std::size_t w = 1; w < std::min(kWorkers, files_.size()); ++w) helpers.emplace_back(work);
    } catch (const std::system_error&) {
      // Without more threads the files are generated by those there are.
    }
    work();
  }
  std::vector<FileInfo> list;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const core::Result<FileInfo>& info = *infos[i];
    if (info) {
      list.push_back(std::move(*infos[i]).value());
    } else {
      // A file whose content cannot be made is neither left out nor listed with a size it does
      // not have: a client that mirrors the folder would delete or empty its copy.
      Printf("[virtualfs] cannot list %s: %v\n", files_[i].Name, info.error());
      return core::Fail(info.error());
    }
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
    // A temporary file written is the first step of an office save (see RemoveAllBy); a lock file
    // is written when a document is opened, not when it is saved.
    const int access = flags & O_ACCMODE;
    std::function<void(const ClientIdentity&)> writtenBy;
    if ((access == O_WRONLY || access == O_RDWR) && !IsOfficeLockFile(name)) {
      writtenBy = [fs = shared_from_this()](const ClientIdentity& client) { fs->NoteTempWrite(client); };
    }
    auto file = OpenTempFile(*path, flags, perm, options_.MaxFileBytes, std::move(writtenBy));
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
        file->DeletedUntil = core::Time{};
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

core::Status VirtualFS::RemoveAll(std::string_view rawName) { return RemoveAllBy(rawName, ClientIdentity{}); }

core::Status VirtualFS::RemoveAllBy(std::string_view rawName, const ClientIdentity& client) {
  const std::string_view name = Normalise(rawName);
  if (IsOfficeLockFile(name)) {
    auto path = TempPath(name);
    if (!path) return core::Fail(path.error());
    return RemoveTempFile(*path);
  }
  VirtualFile* file = Find(name);
  if (file == nullptr) return core::Fail(core::Errorf("remove %s: %w", name, ErrPermission()));
  std::lock_guard state(stateMu_);
  const core::Time now = options_.Clock();
  const auto wrote = std::ranges::find_if(tempWriters_, [&](const auto& writer) {
    return writer.first == client && writer.second.Add(options_.TempWriteLifetime).After(now);
  });
  // Only the office save sequence (temporary file, DELETE, rename onto the name) needs the file gone,
  // and only for the program that saves: anyone else's DELETE (a client cleaning up after a
  // failed upload, say) would make the records vanish from every client, so it changes nothing.
  if (!client.Known() || wrote == tempWriters_.end()) {
    Printf("[virtualfs] DELETE %s ignored: records are never deleted by a DELETE\n", file->Name);
    return {};
  }
  Printf("[virtualfs] DELETE %s (Excel atomic write - marking as deleted)\n", file->Name);
  // Hidden from its client until a write or rename follows, as an office save needs, and never for good.
  file->DeletedUntil = now.Add(options_.DeletedLifetime);
  file->DeletedBy = client;
  return {};
}

bool VirtualFS::HiddenFrom(std::string_view rawName, const ClientIdentity& client) {
  VirtualFile* file = Find(Normalise(rawName));
  if (file == nullptr) return false;
  std::lock_guard state(stateMu_);
  return file->DeletedUntil.After(options_.Clock()) && file->DeletedBy == client;
}

void VirtualFS::NoteTempWrite(const ClientIdentity& client) {
  // A client's entry moves to the end, and the oldest go first beyond the limit, so that clients
  // that send many User-Agents cost no more than that.
  constexpr std::size_t kTempWriters = 64;
  std::lock_guard state(stateMu_);
  std::erase_if(tempWriters_, [&](const auto& writer) { return writer.first == client; });
  if (tempWriters_.size() >= kTempWriters) tempWriters_.erase(tempWriters_.begin());
  tempWriters_.emplace_back(client, options_.Clock());
}

core::Status VirtualFS::Rename(std::string_view rawOld, std::string_view rawNew) {
  return RenameBy(rawOld, rawNew, ClientIdentity{});
}

core::Status VirtualFS::RenameBy(std::string_view rawOld, std::string_view rawNew, const ClientIdentity& client) {
  const std::string_view from = Normalise(rawOld);
  const std::string_view to = Normalise(rawNew);
  Printf("[virtualfs] RENAME %s -> %s\n", from, to);
  VirtualFile* target = Find(to);
  // As for OpenFile, a name that is neither a table file nor a temporary file's names no file.
  if (target == nullptr && !IsExcelTempFile(to))
    return core::Fail(core::Errorf("rename %s %s: %w", from, to, ErrNotExist()));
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
  if (auto imported = ImportInto(*target, *bytes, client); !imported) {
    Printf("[virtualfs] error importing from temp file: %v\n", imported.error());
    return imported;
  }
  Printf("[virtualfs] successfully imported %s from temp file %s\n", to, from);
  return {};
}

core::Result<FileInfo> VirtualFS::Lookup(std::string_view rawName) {
  const std::string_view name = Normalise(rawName);
  VirtualFile* file = Find(name);
  if (file == nullptr) return Stat(name);
  std::lock_guard state(stateMu_);
  return InfoLocked(*file);
}

bool VirtualFS::KeepsVersion(std::string_view rawName, std::string_view ifMatch) {
  VirtualFile* file = Find(Normalise(rawName));
  if (file == nullptr) return false;
  std::lock_guard state(stateMu_);
  return file->Versions.Named(ifMatch).has_value();
}

void VirtualFS::RemoveTempDir() const { RemoveOfficeTempDir(tmpDir_); }

}  // namespace dz::webdav
