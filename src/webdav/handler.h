#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webdav/dead_properties.h"
#include "webdav/file_system.h"
#include "webdav/http_types.h"
#include "webdav/if_header.h"
#include "webdav/lock_manager.h"

namespace dz::webdav {

// Settings of a WebDAV handler.
struct HandlerOptions {
  // The URL path that maps to the root of the file system ("/" or e.g. "/dav").
  std::string Prefix = "/";
  // The largest request body accepted; larger ones are answered with 413.
  std::size_t MaxBodyBytes = 64u << 20;
  // The largest body of a request other than PUT (an XML document); larger ones get 413.
  std::size_t MaxXmlBodyBytes = 1u << 20;
  // The largest file that GET reads into a response.
  std::size_t MaxFileBytes = 256u << 20;
};

// Answers WebDAV requests (class 1 and 2) over a file system: OPTIONS, GET, HEAD, PUT, DELETE,
// MKCOL, COPY, MOVE, PROPFIND, PROPPATCH, LOCK and UNLOCK. Properties that clients set are kept
// in memory. What one request may ask for and what is kept is capped (XML bodies, properties per
// request and per resource, locks and their owners), so that no answer grows far beyond what the
// files hold. Safe to call from several threads at once.
class Handler {
 public:
  // A handler over `fs` whose locks live in `locks`.
  Handler(std::shared_ptr<FileSystem> fs, std::shared_ptr<LockManager> locks, HandlerOptions options = {});

  // Answers one request.
  Response Serve(const Request& request) const;

 private:
  // One request on its way through the handler.
  struct Call {
    const Request& Req;
    // The clean path the request URL names.
    std::string Path;
    // The lists of the If header (empty without one).
    std::vector<IfList> IfLists;
    // The lock tokens the If header submits.
    std::vector<std::string> Tokens;
  };

  Response Dispatch(const Call& call) const;
  Response Options(const Call& call) const;
  Response Get(const Call& call) const;
  Response Put(const Call& call) const;
  Response Delete(const Call& call) const;
  Response Mkcol(const Call& call) const;
  Response CopyOrMove(const Call& call, bool move) const;
  Response Propfind(const Call& call) const;
  Response Proppatch(const Call& call) const;
  Response Lock(const Call& call) const;
  Response Unlock(const Call& call) const;

  // The clean path of a URL path or absolute URL, when it lies under the prefix.
  std::optional<std::string> PathOfUrl(std::string_view url) const;
  // The href of a resource path.
  std::string Href(std::string_view path, bool isDir) const;
  // Metadata of a path; absent when it does not exist (other errors too).
  std::optional<FileInfo> StatPath(std::string_view path) const;
  // Metadata of a path as far as the file system knows it without work (see FileSystem::Lookup).
  std::optional<FileInfo> LookupPath(std::string_view path) const;
  // Metadata of the request's path: current when conditional headers need its tag and time, else
  // as far as it is known without work; absent when the file system hides it from the request's
  // client.
  std::optional<FileInfo> TargetInfo(const Call& call) const;
  // Whether the file system hides `path` from the client of the request (FileSystem::HiddenFrom).
  bool HiddenFromClient(const Call& call, std::string_view path) const;
  // Whether the If header holds; true without one.
  bool IfHolds(const Call& call) const;
  // Checks the locks over the resources a change touches; a 423 answer when a token is missing.
  std::optional<Response> ConfirmLocks(const Call& call, const std::vector<LockClaim>& claims, LockHold& hold) const;
  // The answer to HTTP's conditional headers, when they stop the request; with `ifMatchHeld`
  // If-Match is not evaluated (it named earlier content the file system keeps).
  std::optional<Response> CheckPreconditions(const Call& call, const std::optional<FileInfo>& info, bool safe,
                                             bool ifMatchHeld = false) const;
  // Copies a file or folder (with everything inside when `deep`).
  core::Status CopyTree(const std::string& from, const std::string& to, bool deep) const;

  const std::shared_ptr<FileSystem> fs_;
  const std::shared_ptr<LockManager> locks_;
  const HandlerOptions options_;
  // The prefix without a trailing slash ("" for the root).
  const std::string prefix_;
  mutable DeadPropertyStore deadProperties_;
};

// The HTTP status a file-system error stands for (404, 405, 403, 413, 409, 400, 423, 502, 503 or 500).
int StatusOfError(const core::Error& err);

// Reads a Timeout header ("Second-600", "Infinite", or a list of them): the first value it
// understands, absent for "Infinite" and for nothing understood.
std::optional<std::chrono::seconds> ParseTimeout(std::string_view header);

}  // namespace dz::webdav
