/*
 * Answers LOCK and UNLOCK against the shared lock manager. Lock treats an empty body as a refresh
 * of a lock named by an If-header token. Any other body is parsed as a new lock request, for which
 * Lock checks Depth and the parent folder, creates the lock, makes an empty file for an unmapped
 * name, and reports the lock to the file system. Unlock strips the angle brackets from Lock-Token
 * and removes the lock only if it covers the request path.
 */
#include <fcntl.h>

#include "core/unicode.h"
#include "webdav/dav_bodies.h"
#include "webdav/dav_path.h"
#include "webdav/handler.h"
#include "webdav/handler_internal.h"
#include "webdav/live_properties.h"
#include "webdav/multistatus.h"

namespace dz::webdav {

using detail::ErrorResponse;
using detail::PlainResponse;
using detail::XmlResponse;

namespace {

// The answer to a granted or refreshed lock: its lock discovery.
Response LockAnswer(int status, const DiscoveredLock& lock) {
  // One activelock inside lockdiscovery, which is the body both a new lock and a refresh return.
  std::string body(kXmlDeclaration);
  body += "<D:prop xmlns:D=\"DAV:\"><D:lockdiscovery>";
  AppendActiveLock(body, lock);
  body += "</D:lockdiscovery></D:prop>";
  return XmlResponse(status, std::move(body));
}

}  // namespace

Response Handler::Lock(const Call& call) const {
  // A missing header is read as "", which ParseTimeout answers with no value, as it does for
  // "Infinite".
  const auto timeout = ParseTimeout(call.Req.Header("Timeout").value_or(""));
  // A lock needs to know what the name is, not its current content.
  const std::optional<FileInfo> info = HiddenFromClient(call, call.Path) ? std::nullopt : LookupPath(call.Path);

  // Only an empty body marks a refresh; any body, however short, goes to ParseLockInfo.
  if (call.Req.Body.empty()) {
    // A refresh: the If header names the lock, which must cover the resource.
    for (const std::string& token : call.Tokens) {
      // Tokens that are unknown, cover another resource or fail to refresh are skipped, and the
      // first that succeeds gives the answer.
      auto lock = locks_->Lookup(token);
      if (!lock) continue;
      if (!LockCovers(lock->Details, call.Path)) continue;
      auto refreshed = locks_->Refresh(token, timeout);
      if (!refreshed) continue;
      // The root's href ends as a folder only when the root is the request path itself and the
      // lookup found a folder.
      const bool rootIsDir = refreshed->Details.Root == call.Path && info && info->IsDir;
      return LockAnswer(200, {*refreshed, Href(refreshed->Details.Root, rootIsDir)});
    }
    return PlainResponse(412, "no lock of this resource was named");
  }

  auto request = ParseLockInfo(call.Req.Body);
  if (!request) return detail::BodyRefusal(request.error());
  bool zeroDepth = false;
  if (auto depth = call.Req.Header("Depth")) {
    // "0" must match exactly, "infinity" in any case; without the header the lock is deep.
    if (*depth == "0") {
      zeroDepth = true;
    } else if (!core::EqualFoldAscii(*depth, "infinity")) {
      return PlainResponse(400, "invalid Depth header");
    }
  }
  // A new name needs an existing parent folder, and the parent's locks are checked as for creating
  // a member.
  if (!info) {
    const std::optional<FileInfo> parent = StatPath(ParentPath(call.Path));
    if (!parent || !parent->IsDir) return PlainResponse(409, "the parent folder does not exist");
    LockHold hold;
    if (auto refused = ConfirmLocks(call, {{ParentPath(call.Path), false}}, hold)) return *refused;
  }
  auto granted = locks_->Create(
      LockDetails{call.Path, request->Shared, zeroDepth, request->OwnerXml, detail::ClientOf(call.Req)}, timeout);
  if (!granted) return PlainResponse(StatusOfError(granted.error()), granted.error().Text());
  if (!info) {
    // A lock on an unmapped name makes an empty file there.
    auto created = fs_->OpenFile(call.Path, O_WRONLY | O_CREAT, 0644);
    core::Status closed = created ? (*created)->Close() : core::Status(core::Fail(created.error()));
    // The lock is removed again, so a failed create leaves no lock on a name with no file.
    if (!closed) {
      (void)locks_->Unlock(granted->Token);
      if (closed.error().Is(ErrNotExist())) return detail::NotCreatable();
      return ErrorResponse(closed.error());
    }
  }
  // A folder's lock of depth 0 covers no file in it.
  if (!(info && info->IsDir && zeroDepth)) fs_->LockedBy(call.Path, detail::ClientOf(call.Req));
  // 201 tells the client the empty file was created, 200 that the resource already existed.
  Response res = LockAnswer(info ? 200 : 201, {*granted, Href(call.Path, info && info->IsDir)});
  res.Headers.emplace_back("Lock-Token", "<" + granted->Token + ">");
  return res;
}

Response Handler::Unlock(const Call& call) const {
  const auto header = call.Req.Header("Lock-Token");
  if (!header) return PlainResponse(400, "Lock-Token header missing");
  const std::string_view value = core::TrimSpace(*header);
  // Needs at least one character between the brackets: "<t>" gives token "t", "<>" is refused.
  if (value.size() < 3 || value.front() != '<' || value.back() != '>') {
    return PlainResponse(400, "invalid Lock-Token header");
  }
  const std::string token(value.substr(1, value.size() - 2));
  auto lock = locks_->Lookup(token);
  if (!lock) return PlainResponse(409, "no such lock");
  if (!LockCovers(lock->Details, call.Path)) {
    return PlainResponse(409, "the lock does not cover this resource");
  }
  if (auto unlocked = locks_->Unlock(token); !unlocked) return PlainResponse(409, "no such lock");
  return PlainResponse(204);
}

}  // namespace dz::webdav
