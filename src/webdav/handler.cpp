/*
 * Turns each WebDAV request into a Response over a shared FileSystem and LockManager, with every
 * path kept under a configured URL prefix. Serve checks the body size, turns the target URL into a
 * clean path, and evaluates any If header before Dispatch picks a method handler by name. Handlers
 * read file state, apply HTTP preconditions, and then confirm lock claims against the submitted
 * tokens before they change anything. Failures from the file system become statuses through
 * StatusOfError, and only conflict, bad gateway and busy errors pass their text to the client.
 */
#include "webdav/handler.h"

#include <fcntl.h>

#include <algorithm>
#include <charconv>

#include "core/fmt.h"
#include "core/unicode.h"
#include "core/url.h"
#include "webdav/conditional.h"
#include "webdav/dav_path.h"
#include "webdav/dav_xml.h"
#include "webdav/handler_internal.h"
#include "webdav/http_meta.h"

namespace dz::webdav {

namespace detail {

// A 204 or 304 gets no body and no Content-Type; any other status with empty text gets the
// status's standard text as its body.
Response PlainResponse(int status, std::string_view text) {
  Response res;
  res.Status = status;
  if (status != 204 && status != 304) {
    res.Headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    res.Body = text.empty() ? std::string(StatusText(status)) : std::string(text);
  }
  return res;
}

Response XmlResponse(int status, std::string body) {
  Response res;
  res.Status = status;
  res.Headers.emplace_back("Content-Type", "application/xml; charset=utf-8");
  res.Body = std::move(body);
  return res;
}

// Every other error is answered with just its status's standard text.
Response ErrorResponse(const core::Error& err) {
  // A conflict is the client's content refused (a save that cannot be imported), a bad gateway a
  // failure of the server behind the file system, busy a request that cannot be served now: the
  // answer says why.
  if (err.Is(ErrConflict()) || err.Is(ErrBadGateway()) || err.Is(ErrBusy())) {
    return PlainResponse(StatusOfError(err), err.Text());
  }
  return PlainResponse(StatusOfError(err));
}

// A body over its limit gets 413; any other refusal of a body gets 400. Both carry the error's
// text.
Response BodyRefusal(const core::Error& err) { return PlainResponse(err.Is(ErrTooLarge()) ? 413 : 400, err.Text()); }

Response NotCreatable() { return PlainResponse(409, "no file of this name can be created in this folder"); }

ClientIdentity ClientOf(const Request& req) {
  const std::string_view address = req.RemoteAddress;
  return ClientIdentity{std::string(address.substr(0, address.rfind(':'))), req.Header("User-Agent").value_or("")};
}

}  // namespace detail

using detail::ClientOf;
using detail::ErrorResponse;
using detail::PlainResponse;

namespace {

// A prefix that cleans to "/" becomes empty, so PathOfUrl and Href treat it as no prefix at all.
std::string NormalisedPrefix(std::string_view prefix) {
  const std::string clean = CleanPath(prefix);
  return clean == "/" ? std::string() : clean;
}

// The answer listing a folder's entries for a browser.
std::string ListingPage(std::string_view title, const std::vector<std::pair<std::string, std::string>>& entries) {
  // The title, every href and every name are escaped, so names holding quotes or angle brackets
  // cannot break the markup.
  std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
  AppendEscaped(page, title);
  page += "</title></head><body><ul>\n";
  for (const auto& [href, name] : entries) {
    page += "<li><a href=\"";
    AppendEscaped(page, href);
    page += "\">";
    AppendEscaped(page, name);
    page += "</a></li>\n";
  }
  page += "</ul></body></html>\n";
  return page;
}

// Whether a request carries HTTP's conditional headers, which need a file's current tag and time.
bool HasConditions(const Request& req) {
  return req.Header("If-Match") || req.Header("If-None-Match") || req.Header("If-Modified-Since") ||
         req.Header("If-Unmodified-Since");
}

// The ETag and Last-Modified sent here are the same values that If-Range and the conditional
// headers are compared against.
void AddEntityHeaders(Response& res, const FileInfo& info) {
  res.Headers.emplace_back("ETag", EntityTag(info));
  res.Headers.emplace_back("Last-Modified", FormatHttpDate(info.ModTime));
}

}  // namespace

// The first matching error wins, so the order only matters for an error that matches more than one
// kind. Any error not listed becomes 500.
int StatusOfError(const core::Error& err) {
  if (err.Is(ErrNotExist())) return 404;
  if (err.Is(ErrExist())) return 405;
  if (err.Is(ErrPermission())) return 403;
  if (err.Is(ErrTooLarge())) return 413;
  if (err.Is(ErrNotDir())) return 409;
  if (err.Is(ErrIsDir())) return 405;
  if (err.Is(ErrInvalid())) return 400;
  if (err.Is(ErrLocked())) return 423;
  if (err.Is(ErrConflict())) return 409;
  if (err.Is(ErrBadGateway())) return 502;
  if (err.Is(ErrBusy())) return 503;
  return 500;
}

// Items are comma-separated and the first one understood decides, so "Second-abc, Second-60" gives
// 60 seconds. A result of nullopt stands both for "Infinite" and for a header with no usable item.
// The size check above 7 keeps "Second-" with no digits from being parsed.
std::optional<std::chrono::seconds> ParseTimeout(std::string_view header) {
  while (!header.empty()) {
    const std::size_t comma = header.find(',');
    const std::string_view item = core::TrimSpace(header.substr(0, comma));
    if (core::EqualFoldAscii(item, "Infinite")) return std::nullopt;
    if (item.size() > 7 && core::EqualFoldAscii(item.substr(0, 7), "Second-")) {
      std::uint64_t seconds = 0;
      const std::string_view digits = item.substr(7);
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
      if (end == digits.data() + digits.size() && (ec == std::errc() || ec == std::errc::result_out_of_range)) {
        // Values too large for the clock are as good as infinite; the lock manager caps them.
        if (ec != std::errc() || seconds > std::uint64_t(INT32_MAX)) return std::nullopt;
        return std::chrono::seconds(seconds);
      }
    }
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  return std::nullopt;
}

Handler::Handler(std::shared_ptr<FileSystem> fs, std::shared_ptr<LockManager> locks, HandlerOptions options)
    : fs_(std::move(fs)),
      locks_(std::move(locks)),
      options_(std::move(options)),
      prefix_(NormalisedPrefix(options_.Prefix)) {}

// Both size limits are checked before the target is parsed, so an oversized body is refused
// whatever its path. The query string is dropped before decoding.
Response Handler::Serve(const Request& request) const {
  if (request.Body.size() > options_.MaxBodyBytes) return PlainResponse(413, "request body too large");
  // Only a PUT carries file content; every other body is a small XML document.
  if (request.Method != "PUT" && request.Body.size() > options_.MaxXmlBodyBytes)
    return PlainResponse(413, "XML request body too large");
  std::string_view target = request.Target;
  if (const std::size_t query = target.find('?'); query != std::string_view::npos) target = target.substr(0, query);
  std::optional<std::string> path;
  // "*" is a valid target only for OPTIONS, where it is answered as the root.
  if (target == "*" && request.Method == "OPTIONS") {
    path = "/";
  } else if (target.starts_with('/')) {
    auto decoded = DecodeUrlPath(target);
    if (!decoded) return PlainResponse(400, "invalid request path");
    path = PathOfUrl(*decoded);
    // A URL outside the prefix gets 404, not 400.
    if (!path) return PlainResponse(404);
    // A name in the form of a folder's is no file's name (a file is no folder), and no file is made
    // under it; MKCOL makes folders.
    if (NamesFolder(*decoded) && request.Method != "MKCOL") {
      const std::optional<FileInfo> info = LookupPath(*path);
      if (!info || !info->IsDir) return PlainResponse(404);
    }
  } else {
    return PlainResponse(400, "invalid request path");
  }
  // An If header that fails to parse gets 400. When no list in it holds, the answer is 412 before
  // any handler runs. The tokens it names are kept in the Call so that ConfirmLocks can accept
  // them later.
  Call call{request, std::move(*path), {}, {}};
  if (auto ifHeader = request.Header("If")) {
    auto lists = ParseIfHeader(*ifHeader);
    if (!lists) return PlainResponse(400, lists.error().Text());
    call.IfLists = std::move(*lists);
    call.Tokens = SubmittedTokens(call.IfLists);
    if (!IfHolds(call)) return PlainResponse(412);
  }
  return Dispatch(call);
}

Response Handler::Dispatch(const Call& call) const {
  const std::string& method = call.Req.Method;
  // HEAD shares Get. POST gets 405 and every other unknown method gets 501.
  if (method == "OPTIONS") return Options(call);
  if (method == "GET" || method == "HEAD") return Get(call);
  if (method == "PUT") return Put(call);
  if (method == "DELETE") return Delete(call);
  if (method == "MKCOL") return Mkcol(call);
  if (method == "COPY") return CopyOrMove(call, false);
  if (method == "MOVE") return CopyOrMove(call, true);
  if (method == "PROPFIND") return Propfind(call);
  if (method == "PROPPATCH") return Proppatch(call);
  if (method == "LOCK") return Lock(call);
  if (method == "UNLOCK") return Unlock(call);
  if (method == "POST") return PlainResponse(405);
  return PlainResponse(501);
}

// With prefix "/dav", "/dav/a" gives "/a". "/davx/a" is rejected because the prefix must end at a
// slash or at the end of the URL.
std::optional<std::string> Handler::PathOfUrl(std::string_view url) const {
  std::string_view path = url;
  if (!prefix_.empty()) {
    if (!path.starts_with(prefix_) || (path.size() > prefix_.size() && path[prefix_.size()] != '/')) {
      return std::nullopt;
    }
    path.remove_prefix(prefix_.size());
  }
  return CleanPath(path);
}

// Folders other than the root get a trailing slash. For example, prefix "/dav" with path "/docs"
// and isDir set gives "/dav/docs/".
std::string Handler::Href(std::string_view path, bool isDir) const {
  std::string href = EncodeUrlPath(prefix_) + EncodeUrlPath(path);
  if (isDir && path != "/") href += '/';
  return href;
}

std::optional<FileInfo> Handler::StatPath(std::string_view path) const {
  auto info = fs_->Stat(path);
  if (!info) return std::nullopt;
  return std::move(*info);
}

std::optional<FileInfo> Handler::LookupPath(std::string_view path) const {
  auto info = fs_->Lookup(path);
  if (!info) return std::nullopt;
  return std::move(*info);
}

// A path hidden from this client is reported as absent. A stat is taken only when conditional
// headers need the current tag and time.
std::optional<FileInfo> Handler::TargetInfo(const Call& call) const {
  if (HiddenFromClient(call, call.Path)) return std::nullopt;
  return HasConditions(call.Req) ? StatPath(call.Path) : LookupPath(call.Path);
}

bool Handler::HiddenFromClient(const Call& call, std::string_view path) const {
  return fs_->HiddenFrom(path, ClientOf(call.Req));
}

// Lists are alternatives and the conditions inside one list must all hold. A list whose resource
// URL cannot be parsed, or lies outside the prefix, is skipped and never satisfies the header. A
// Not condition holds exactly when its match fails.
bool Handler::IfHolds(const Call& call) const {
  for (const IfList& list : call.IfLists) {
    std::optional<std::string> path = call.Path;
    if (list.Resource) {
      auto url = core::ParseUrl(*list.Resource);
      auto decoded = url ? DecodeUrlPath(url->Path) : core::Result<std::string>(core::Fail(url.error()));
      path = decoded ? PathOfUrl(*decoded) : std::nullopt;
    }
    if (!path) continue;
    // Only an entity tag needs the current content; a lock token does not.
    const bool tagged = std::ranges::any_of(list.Conditions, [](const IfCondition& c) { return c.Token.empty(); });
    const std::optional<FileInfo> info = tagged ? StatPath(*path) : std::nullopt;
    const std::vector<ActiveLock> locks = locks_->Covering(*path);
    // A folder has no entity tag, so a tag condition on a folder never matches, and a negated one
    // always holds.
    const std::string etag = info && !info->IsDir ? EntityTag(*info) : std::string();
    const bool holds = std::ranges::all_of(list.Conditions, [&](const IfCondition& condition) {
      bool match = false;
      if (!condition.Token.empty()) {
        match = std::ranges::any_of(locks, [&](const ActiveLock& lock) { return lock.Token == condition.Token; });
      } else {
        match = !etag.empty() && ETagListMatches(condition.ETag, etag, false);
      }
      return match != condition.Not;
    });
    if (holds) return true;
  }
  return false;
}

// On success the confirmed hold is moved into the caller's hold, which the caller keeps in scope
// for the rest of its operation. On refusal the answer is 423 with the lock manager's text.
std::optional<Response> Handler::ConfirmLocks(const Call& call, const std::vector<LockClaim>& claims,
                                              LockHold& hold) const {
  auto confirmed = locks_->Confirm(claims, call.Tokens);
  if (!confirmed) return PlainResponse(423, confirmed.error().Text());
  hold = std::move(*confirmed);
  return std::nullopt;
}

std::optional<Response> Handler::CheckPreconditions(const Call& call, const std::optional<FileInfo>& info, bool safe,
                                                    bool ifMatchHeld) const {
  // When ifMatchHeld is set, If-Match is left out of the evaluation. It names an earlier version
  // that the file system keeps, which the current content would not match.
  ConditionalHeaders headers{ifMatchHeld ? std::nullopt : call.Req.Header("If-Match"), call.Req.Header("If-None-Match"),
                             call.Req.Header("If-Modified-Since"), call.Req.Header("If-Unmodified-Since")};
  switch (EvaluatePreconditions(headers, info, safe)) {
    case Precondition::Proceed:
      return std::nullopt;
    case Precondition::NotModified: {
      Response res = PlainResponse(304);
      if (info) AddEntityHeaders(res, *info);
      return res;
    }
    case Precondition::Failed:
      return PlainResponse(412);
  }
  // This is reached only if EvaluatePreconditions returns a value outside the three cases handled
  // above.
  return std::nullopt;
}

Response Handler::Options(const Call& call) const {
  const std::optional<FileInfo> info = LookupPath(call.Path);
  // The body of the plain 200 is cleared, and the headers are then replaced whole, so no
  // Content-Type is sent either.
  Response res = PlainResponse(200, "");
  res.Body.clear();
  // A path that does not exist allows only the methods that can create it or lock it. A folder
  // lacks PUT and a file has the full set.
  std::string_view allow = "OPTIONS, LOCK, PUT, MKCOL";
  if (info && info->IsDir) {
    allow = "OPTIONS, LOCK, UNLOCK, GET, HEAD, DELETE, PROPFIND, PROPPATCH, COPY, MOVE";
  } else if (info) {
    allow = "OPTIONS, LOCK, UNLOCK, GET, HEAD, PUT, DELETE, PROPFIND, PROPPATCH, COPY, MOVE";
  }
  res.Headers = {{"Allow", std::string(allow)}, {"DAV", "1, 2"}, {"MS-Author-Via", "DAV"}};
  return res;
}

// HEAD answers the same: the server sends only the length of its body.
Response Handler::Get(const Call& call) const {
  // The file is stated through its open handle, so the size and tag describe the same file that is
  // then read.
  if (HiddenFromClient(call, call.Path)) return PlainResponse(404);
  auto opened = fs_->OpenFile(call.Path, O_RDONLY, 0);
  if (!opened) return ErrorResponse(opened.error());
  File& file = **opened;
  auto stat = file.Stat();
  if (!stat) return ErrorResponse(stat.error());
  const FileInfo& info = *stat;
  // A GET leaves the client holding the content: sent now whole, or the same that it has (a 304
  // whose If-None-Match names this content; a date says nothing about which content it holds).
  const bool serves = call.Req.Method == "GET" && !info.IsDir;
  if (auto stop = CheckPreconditions(call, info, true)) {
    const auto ifNoneMatch = call.Req.Header("If-None-Match");
    const bool namesContent = ifNoneMatch && NamesEntityTag(*ifNoneMatch, EntityTag(info));
    if (serves && stop->Status == 304 && namesContent) file.ServedTo(ClientOf(call.Req), *ifNoneMatch);
    (void)file.Close();
    return *stop;
  }
  Response res;
  if (info.IsDir) {
    // Hidden entries are skipped. The listing is sorted by name so it comes out in the same order
    // every time.
    auto entries = file.Readdir(0);
    (void)file.Close();
    if (!entries) return ErrorResponse(entries.error());
    std::ranges::sort(*entries, {}, &FileInfo::Name);
    std::vector<std::pair<std::string, std::string>> links;
    for (const FileInfo& entry : *entries) {
      if (HiddenFromClient(call, JoinPath(call.Path, entry.Name))) continue;
      links.emplace_back(Href(JoinPath(call.Path, entry.Name), entry.IsDir), entry.Name + (entry.IsDir ? "/" : ""));
    }
    res.Headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    res.Body = ListingPage(Href(call.Path, true), links);
    return res;
  }
  RangeSelection range;
  if (auto header = call.Req.Header("Range")) {
    const auto ifRange = call.Req.Header("If-Range");
    // A Range is honoured only when If-Range is absent or equals the current tag or date exactly.
    // Otherwise the whole file is sent with status 200.
    const bool current = !ifRange || *ifRange == EntityTag(info) || *ifRange == FormatHttpDate(info.ModTime);
    if (current) range = SelectRange(*header, info.Size);
  }
  if (range.Unsatisfiable) {
    (void)file.Close();
    res = PlainResponse(416);
    res.Headers.emplace_back("Content-Range", core::Sprintf("bytes */%d", info.Size));
    return res;
  }
  const std::int64_t offset = range.Partial ? range.Offset : 0;
  const std::int64_t length = range.Partial ? range.Length : info.Size;
  // The limit is checked before the buffer of that length is allocated.
  if (static_cast<std::uint64_t>(length) > options_.MaxFileBytes) {
    (void)file.Close();
    return PlainResponse(500, "file too large to serve");
  }
  std::string body(static_cast<std::size_t>(length), '\0');
  std::size_t done = 0;
  while (done < body.size()) {
    auto n =
        file.ReadAt(std::span<char>(body.data() + done, body.size() - done), offset + static_cast<std::int64_t>(done));
    if (!n) {
      (void)file.Close();
      return ErrorResponse(n.error());
    }
    // The body is cut to what was really read, and Content-Range below reports only that.
    if (*n == 0) break;  // the file shrank since its size was taken
    done += *n;
  }
  body.resize(done);
  // Part of the file (a preview, say) is no copy of it.
  if (serves && offset == 0 && static_cast<std::int64_t>(done) == info.Size) {
    file.ServedTo(ClientOf(call.Req), call.Req.Header("If-None-Match").value_or(""));
  }
  (void)file.Close();
  res.Status = range.Partial ? 206 : 200;
  res.Headers.emplace_back("Content-Type", std::string(ContentTypeFor(call.Path)));
  AddEntityHeaders(res, info);
  res.Headers.emplace_back("Accept-Ranges", "bytes");
  if (range.Partial) {
    // For example, offset 100 with 50 bytes read from a 1000-byte file gives "bytes 100-149/1000".
    res.Headers.emplace_back("Content-Range", core::Sprintf("bytes %d-%d/%d", offset,
                                                            offset + static_cast<std::int64_t>(done) - 1, info.Size));
  }
  res.Body = std::move(body);
  return res;
}

Response Handler::Put(const Call& call) const {
  if (call.Req.Header("Content-Range")) return PlainResponse(400, "partial PUT is not supported");
  // A path hidden from the client counts as absent here, so the PUT is treated as a creation.
  const std::optional<FileInfo> info = TargetInfo(call);
  if (info && info->IsDir) return PlainResponse(405, "a folder cannot be written");
  if (!info) {
    const std::optional<FileInfo> parent = StatPath(ParentPath(call.Path));
    if (!parent || !parent->IsDir) return PlainResponse(409, "the parent folder does not exist");
  }
  // An If-Match that names content the file had and the file system keeps holds: the save is
  // merged against that content (else against what the same client was served or saved last).
  const std::optional<std::string> ifMatch = call.Req.Header("If-Match");
  const bool earlierBase = ifMatch && info && fs_->KeepsVersion(call.Path, *ifMatch);
  if (auto stop = CheckPreconditions(call, info, false, earlierBase)) return *stop;
  // Overwriting needs only the file's own lock. Creating a file also needs the parent's, since the
  // parent folder gains an entry.
  std::vector<LockClaim> claims{{call.Path, false}};
  if (!info) claims.push_back({ParentPath(call.Path), false});
  LockHold hold;
  if (auto refused = ConfirmLocks(call, claims, hold)) return *refused;

  // An ErrNotExist here, after the parent was already found, means the name itself cannot be
  // created, so the answer is 409 rather than 404.
  auto opened = fs_->OpenFile(call.Path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!opened) {
    if (opened.error().Is(ErrNotExist())) return detail::NotCreatable();
    return ErrorResponse(opened.error());
  }
  File& file = **opened;
  // The base is set before any write, and an empty view means no kept version was named. An empty
  // body leaves the file truncated to zero bytes.
  file.SaveFrom(ClientOf(call.Req), earlierBase ? std::string_view(*ifMatch) : std::string_view());
  if (!call.Req.Body.empty()) {
    if (auto written = file.Write(call.Req.Body); !written) {
      (void)file.Close();
      return ErrorResponse(written.error());
    }
  }
  // A failure to close is reported because the save may only complete on close. The tags sent back
  // are looked up after the close, so they describe the new content.
  if (auto closed = file.Close(); !closed) return ErrorResponse(closed.error());
  Response res = PlainResponse(info ? 204 : 201);
  if (auto after = LookupPath(call.Path)) AddEntityHeaders(res, *after);
  return res;
}

Response Handler::Delete(const Call& call) const {
  if (call.Path == "/") return PlainResponse(403, "the root cannot be deleted");
  const std::optional<FileInfo> info = TargetInfo(call);
  if (!info) return PlainResponse(404);
  // A Depth header on a folder must be "infinity", in any letter case. Leaving the header out is
  // also accepted.
  if (auto depth = call.Req.Header("Depth"); depth && info->IsDir && !core::EqualFoldAscii(*depth, "infinity")) {
    return PlainResponse(400, "a folder is deleted with Depth: infinity");
  }
  if (auto stop = CheckPreconditions(call, info, false)) return *stop;
  LockHold hold;
  // The target is claimed with depth, so locks on anything beneath it block the delete. The parent
  // is claimed as well, since it loses an entry.
  if (auto refused = ConfirmLocks(call, {{call.Path, true}, {ParentPath(call.Path), false}}, hold)) return *refused;
  if (auto removed = fs_->RemoveAllBy(call.Path, ClientOf(call.Req)); !removed) return ErrorResponse(removed.error());
  // Locks and dead properties are dropped only after the removal succeeds, so a failed delete
  // keeps them.
  locks_->RemoveTree(call.Path);
  deadProperties_.RemoveTree(call.Path);
  return PlainResponse(204);
}

Response Handler::Mkcol(const Call& call) const {
  if (!call.Req.Body.empty()) return PlainResponse(415, "MKCOL takes no body");
  // Any existing thing of that name, file or folder, gets 405. A missing parent, or a parent that
  // is a file, gets 409.
  if (StatPath(call.Path)) return PlainResponse(405, "the name is taken");
  const std::optional<FileInfo> parent = StatPath(ParentPath(call.Path));
  if (!parent || !parent->IsDir) return PlainResponse(409, "the parent folder does not exist");
  LockHold hold;
  // Both the new path and its parent are claimed without depth before the folder is made with mode
  // 0755.
  if (auto refused = ConfirmLocks(call, {{call.Path, false}, {ParentPath(call.Path), false}}, hold)) return *refused;
  if (auto made = fs_->Mkdir(call.Path, 0755); !made) {
    if (made.error().Is(ErrNotExist())) return detail::NotCreatable();
    return ErrorResponse(made.error());
  }
  return PlainResponse(201);
}

}  // namespace dz::webdav
