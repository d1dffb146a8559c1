/*
 * Calls the server's admin and global-data endpoints, each through FetchAuthorized so that the
 * stored session and device headers go along. Each call builds its path, resolves it with GetUrl
 * and sends it with a fixed timeout. A transport error, an unexpected status or an undecodable
 * body becomes a failure, and only a decoded body is returned. The session actions share
 * SessionAction and differ only in the last path part.
 */
#include "client/admin.h"

#include <chrono>

#include "client/auth.h"
#include "client/handler.h"
#include "core/fmt.h"
#include "core/i18n.h"
#include "core/url.h"

namespace dz::client {

namespace {

using namespace std::chrono_literals;

// Five seconds for the small admin posts, sixty for the sync and updates calls.
constexpr auto kAdminTimeout = 5s;
constexpr auto kGlobalTimeout = 60s;
constexpr int kOK = 200;
constexpr int kNoContent = 204;

// POST /admin/session/<session>/<action> with an empty header map and no body; 204 only.
core::Status SessionAction(const core::UUID& session, std::string_view action) {
  const std::string id = session.String();
  const std::string path = "/admin/session/" + id + "/" + std::string(action);
  auto url = GetUrl(path);
  if (!url) return core::Fail(url.error());
  auto res = FetchAuthorized(*url, "POST", FetchOptions{HeaderMap{}, std::nullopt}, kAdminTimeout);
  if (!res) return core::Fail(RequestError("POST", path, res.error()));
  // Exactly 204 counts as success; even a 200 fails here, reported as the action name plus
  // "failed: " and the status text, e.g. "prolong failed: ...".
  if (res->Status != kNoContent) return core::Fail(core::Errorf("%s failed: %s", action, res->StatusText));
  return {};
}

}  // namespace

core::Result<model::dto::RegistrationToken> AccountToken(const core::UUID& account) {
  const std::string id = account.String();
  const std::string path = "/admin/account/" + id + "/token";
  auto url = GetUrl(path);
  if (!url) return core::Fail(url.error());
  auto res = FetchAuthorized(*url, "POST", FetchOptions{HeaderMap{}, std::nullopt}, kAdminTimeout);
  if (!res) return core::Fail(RequestError("POST", path, res.error()));
  // Unlike the session actions, any status that OK() accepts passes, and the body must then decode
  // into the token.
  if (!res->OK()) return core::Fail(core::Errorf("token creation failed: %s", res->StatusText));
  model::dto::RegistrationToken token;
  if (auto st = DecodeReply(res->Body, recordio::MutableView(token)); !st) return core::Fail(st.error());
  return token;
}

core::Status SessionProlong(const core::UUID& session) { return SessionAction(session, "prolong"); }

core::Status SessionExpire(const core::UUID& session) { return SessionAction(session, "expire"); }

core::Result<nlohmann::json> GlobalSync(std::string_view bytes) {
  auto url = GetUrl("/api/sync");
  if (!url) return core::Fail(url.error());
  auto res = FetchAuthorized(
      *url, "POST", FetchOptions{HeaderMap{{"Content-Type", "application/json"}}, SyncBody(bytes), kListAnswerBytes},
      kGlobalTimeout);
  if (!res) return core::Fail(RequestError("POST", "/api/sync", res.error()));
  // Only 200 is accepted; the server's own text, taken from the reply's message, is added in
  // parentheses.
  if (res->Status != kOK)
    return core::Fail(core::Errorf("Global sync failed: %s (%s)", res->StatusText, ServerTextForError(res->Message)));
  nlohmann::json value;
  if (auto st = DecodeReply(res->Body, recordio::MutableView(value)); !st) return core::Fail(st.error());
  return value;
}

core::Result<nlohmann::json> GlobalUpdates(std::string_view sinceMillis) {
  auto url = GetUrl("/api/updates");
  if (!url) return core::Fail(url.error());
  const std::string target = core::AppendUrlParam(*url, "since", std::string(sinceMillis));
  auto res = FetchAuthorized(target, "GET",
                             FetchOptions{HeaderMap{{"Accept", "application/json"}}, std::nullopt, kListAnswerBytes},
                             kGlobalTimeout);
  // Unlike the other calls, which wrap a transport failure with RequestError, this one reports it
  // through the translated catalogue error.
  if (!res) return core::Fail(core::i18n::Errorf("http_get_updates_api_error", res.error().Text()));
  if (res->Status != kOK) {
    return core::Fail(
        core::Errorf("Global updates failed: %s (%s)", res->StatusText, ServerTextForError(res->Message)));
  }
  nlohmann::json value;
  if (auto st = DecodeReply(res->Body, recordio::MutableView(value)); !st) return core::Fail(st.error());
  return value;
}

}  // namespace dz::client
