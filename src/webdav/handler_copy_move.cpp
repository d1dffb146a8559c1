#include <fcntl.h>

#include "core/unicode.h"
#include "core/url.h"
#include "webdav/dav_path.h"
#include "webdav/handler.h"
#include "webdav/handler_internal.h"

namespace dz::webdav {

using detail::ClientOf;
using detail::ErrorResponse;
using detail::PlainResponse;

namespace {

// The host of a Host header or URL authority without the port, in lower case.
std::string HostOnly(std::string_view host) {
  if (host.starts_with('[')) {
    const std::size_t end = host.find(']');
    return core::ToLower(host.substr(0, end == std::string_view::npos ? host.size() : end + 1));
  }
  return core::ToLower(host.substr(0, host.find(':')));
}

core::Status CopyFile(FileSystem& fs, const std::string& from, const std::string& to, std::uint32_t mode) {
  auto source = fs.OpenFile(from, O_RDONLY, 0);
  if (!source) return core::Fail(source.error());
  auto target = fs.OpenFile(to, O_WRONLY | O_CREAT | O_TRUNC, mode ? mode : 0644);
  if (!target) {
    (void)(*source)->Close();
    return core::Fail(target.error());
  }
  char buffer[64 * 1024];
  core::Status status;
  for (;;) {
    auto n = (*source)->Read(buffer);
    if (!n) {
      status = core::Fail(n.error());
      break;
    }
    if (*n == 0) break;
    if (auto written = (*target)->Write(std::string_view(buffer, *n)); !written) {
      status = core::Fail(written.error());
      break;
    }
  }
  (void)(*source)->Close();
  auto closed = (*target)->Close();
  if (!status) return status;
  return closed;
}

// The answer to a copy or move that failed: a destination that did not exist and that the file
// system says does not exist after its folder was found is a name no file can be made of, refused
// as a PUT of it is.
Response FailedCopyOrMove(const core::Error& err, bool destinationExisted) {
  if (!destinationExisted && err.Is(ErrNotExist())) return detail::NotCreatable();
  return ErrorResponse(err);
}

}  // namespace

core::Status Handler::CopyTree(const std::string& from, const std::string& to, bool deep) const {
  auto info = fs_->Stat(from);
  if (!info) return core::Fail(info.error());
  if (!info->IsDir) return CopyFile(*fs_, from, to, info->Mode);
  if (auto made = fs_->Mkdir(to, info->Mode ? info->Mode : 0755); !made) return made;
  if (!deep) return {};
  auto dir = fs_->OpenFile(from, O_RDONLY, 0);
  if (!dir) return core::Fail(dir.error());
  auto entries = (*dir)->Readdir(0);
  (void)(*dir)->Close();
  if (!entries) return core::Fail(entries.error());
  for (const FileInfo& entry : *entries) {
    if (auto copied = CopyTree(JoinPath(from, entry.Name), JoinPath(to, entry.Name), true); !copied) return copied;
  }
  return {};
}

Response Handler::CopyOrMove(const Call& call, bool move) const {
  const auto destinationHeader = call.Req.Header("Destination");
  if (!destinationHeader) return PlainResponse(400, "Destination header missing");
  auto url = core::ParseUrl(*destinationHeader);
  if (!url || url->Path.empty()) return PlainResponse(400, "invalid Destination header");
  if (url->Authority) {
    const auto host = call.Req.Header("Host");
    if (!host || HostOnly(*host) != HostOnly(url->Authority->Host)) {
      return PlainResponse(502, "the destination is on another server");
    }
  }
  auto decoded = DecodeUrlPath(url->Path);
  if (!decoded) return PlainResponse(400, "invalid Destination header");
  const std::optional<std::string> destination = PathOfUrl(*decoded);
  if (!destination) return PlainResponse(502, "the destination is outside this server's tree");

  bool deep = true;
  if (auto depth = call.Req.Header("Depth")) {
    if (core::EqualFoldAscii(*depth, "0") && !move) {
      deep = false;
    } else if (!core::EqualFoldAscii(*depth, "infinity")) {
      return PlainResponse(400, "invalid Depth header");
    }
  }
  bool overwrite = true;
  if (auto header = call.Req.Header("Overwrite")) {
    if (core::EqualFoldAscii(*header, "F")) {
      overwrite = false;
    } else if (!core::EqualFoldAscii(*header, "T")) {
      return PlainResponse(400, "invalid Overwrite header");
    }
  }

  if (HiddenFromClient(call, call.Path)) return PlainResponse(404);
  // A source whose content cannot be made now is answered with that failure, not as missing.
  const core::Result<FileInfo> info = fs_->Stat(call.Path);
  if (!info) return ErrorResponse(info.error());
  // A tree copied or moved into itself never ends, and replacing a folder the source lies in
  // would destroy the source.
  if (call.Path == "/" || IsWithin(*destination, call.Path) || IsWithin(call.Path, *destination)) {
    return PlainResponse(403, "source and destination overlap");
  }
  const std::optional<FileInfo> parent = StatPath(ParentPath(*destination));
  if (!parent || !parent->IsDir) return PlainResponse(409, "the destination folder does not exist");
  const std::optional<FileInfo> existing =
      HiddenFromClient(call, *destination) ? std::nullopt : LookupPath(*destination);
  // A name in a folder's form names no file: a file goes there only in place of a folder.
  if (NamesFolder(*decoded) && !info->IsDir && !(existing && existing->IsDir)) {
    return PlainResponse(409, "a file cannot take a folder's name");
  }
  if (existing && !overwrite) return PlainResponse(412, "the destination exists");
  if (auto stop = CheckPreconditions(call, *info, false)) return *stop;

  std::vector<LockClaim> claims{{*destination, true}, {ParentPath(*destination), false}};
  if (move) {
    claims.push_back({call.Path, true});
    claims.push_back({ParentPath(call.Path), false});
  }
  LockHold hold;
  if (auto refused = ConfirmLocks(call, claims, hold)) return *refused;

  // A file moved or copied onto a file replaces it in the rename or the write itself, so a refused
  // save leaves the destination as it was; anything else clears the destination first.
  const bool replacedInPlace = existing && !existing->IsDir && !info->IsDir;
  if (existing && !replacedInPlace) {
    if (auto removed = fs_->RemoveAll(*destination); !removed) return ErrorResponse(removed.error());
    deadProperties_.RemoveTree(*destination);
  }
  if (move) {
    if (auto renamed = fs_->RenameBy(call.Path, *destination, ClientOf(call.Req)); !renamed)
      return FailedCopyOrMove(renamed.error(), existing.has_value());
    if (replacedInPlace) deadProperties_.RemoveTree(*destination);
    locks_->RemoveTree(call.Path);
    deadProperties_.Move(call.Path, *destination);
  } else {
    if (auto copied = CopyTree(call.Path, *destination, deep); !copied) {
      return FailedCopyOrMove(copied.error(), existing.has_value());
    }
    deadProperties_.Copy(call.Path, *destination, deep);
  }
  return PlainResponse(existing ? 204 : 201);
}

}  // namespace dz::webdav
