/*
 * Sends HTTP requests to the configured server and turns the outcome into a FetchResult. GetUrl
 * makes a path absolute, Prepare applies the header rules, and FetchWithTimeout either transfers
 * the request or, under dry run, builds a fixed 200 reply. Any status outside 200 to 299 becomes
 * an error that quotes the server's message. The health query uses the same path with a short
 * deadline, and IsOnline reduces its result to a yes or no.
 */
#include "client/http.h"

#include "client/config.h"
#include "client/json_members.h"
#include "client/settings.h"
#include "core/fmt.h"
#include "core/i18n.h"
#include "core/terminal_text.h"
#include "core/url.h"

namespace dz::client {
namespace {

using namespace std::chrono_literals;

// Deadline for the health query, covering connecting, sending and reading the reply.
constexpr auto kHealthTimeout = 5s;
// MessageOf reads "dry-run" from this body, so dry-run replies carry that message.
constexpr std::string_view kDryRunBody = R"({"message":"dry-run"})";

// Puts a field into the list, replacing a field of the same name.
void SetField(std::vector<std::pair<std::string, std::string>>& fields, std::string name, std::string value) {
  // A replaced field keeps its position; only a new name is appended at the end.
  for (auto& [n, v] : fields) {
    if (n == name) {
      v = std::move(value);
      return;
    }
  }
  fields.emplace_back(std::move(name), std::move(value));
}

// Names are compared exactly, so callers must pass them in the canonical form that Prepare stores.
bool HasField(const std::vector<std::pair<std::string, std::string>>& fields, std::string_view name) {
  for (const auto& [n, _] : fields)
    if (n == name) return true;
  return false;
}

// The request as it goes out: canonical header names, the Content-Type and Accept-Language rules.
OutgoingRequest Prepare(std::string url, std::string_view method, std::optional<FetchOptions> options,
                        std::chrono::milliseconds timeout) {
  OutgoingRequest req;
  req.Method = std::string(method);
  req.Url = std::move(url);
  req.Timeout = timeout;
  // Without options the answer is bounded by kSmallAnswerBytes; with options, by the caller's
  // MaxAnswerBytes.
  req.MaxBodyBytes = options ? options->MaxAnswerBytes : kSmallAnswerBytes;
  req.Sink = options ? options->Sink : nullptr;
  req.Source = options ? options->Source : nullptr;
  if (options) req.Body = std::move(options->Body);
  if (options && options->Headers) {
    // Canonicalizing before insertion collapses two spellings of one name into one field; the
    // later entry in the map's sorted order wins.
    for (const auto& [name, value] : *options->Headers) SetField(req.Headers, CanonicalHeaderKey(name), value);
  }
  const bool hasBody = req.Body || req.Source != nullptr;
  // This check runs after the caller's headers are merged, so a Content-Type the caller chose is
  // kept.
  if (hasBody && !HasField(req.Headers, "Content-Type")) SetField(req.Headers, "Content-Type", "application/json");
  // Only a present map, even an empty one, adds Accept-Language; the caller's value is looked up
  // by that exact spelling.
  if (options && options->Headers) {
    const auto own = options->Headers->find("Accept-Language");
    SetField(req.Headers, "Accept-Language", own != options->Headers->end() ? own->second : GetLanguage());
  }
  return req;
}

// The fabricated reply has no Duration; FetchWithTimeout measures elapsed time for it instead.
RawReply DryRunReply() {
  RawReply r;
  r.Status = 200;
  r.StatusText = "200 OK";
  r.Headers["Content-Type"] = {"application/json"};
  r.Body = std::string(kDryRunBody);
  return r;
}

}  // namespace

core::Result<std::string> GetUrl(std::string_view path) {
  auto ref = core::ParseUrl(path);
  // The parser's text may echo the input, so any password in it is redacted.
  if (!ref)
    return core::Fail(core::Errorf("invalid url: %w", core::Error(core::RedactUrlPasswords(ref.error().Text()))));
  if (!ref->Scheme.empty()) return std::string(path);
  auto base = core::ParseUrl(GetServerUrl());
  if (!base)
    return core::Fail(core::Errorf("invalid baseURL: %w", core::Error(core::RedactUrlPasswords(base.error().Text()))));
  return core::ResolveReference(*base, *ref).String();
}

FetchResult FetchWithTimeout(std::string_view path, std::string_view method, std::optional<FetchOptions> options,
                             std::chrono::milliseconds timeout) {
  auto url = GetUrl(path);
  if (!url) return {std::nullopt, url.error()};
  const OutgoingRequest req = Prepare(std::move(*url), method, std::move(options), timeout);
  // Validation comes before the dry-run check, so an invalid request fails even when nothing would
  // be sent.
  if (auto valid = ValidateRequest(req); !valid) return {std::nullopt, valid.error()};

  const auto start = std::chrono::steady_clock::now();
  const bool dry = DryRun();
  std::expected<RawReply, TransferFailure> reply = dry ? DryRunReply() : Transfer(req);
  if (!reply) {
    const TransferFailure& failure = reply.error();
    // The failure names the URL, which may hold a password.
    const std::string text = core::RedactUrlPasswords(failure.Text);
    // Only a Transport-stage failure yields a reply, with Status 0 and Retryable set; failures at
    // any other stage return an error alone.
    if (failure.FailedAt != TransferFailure::Stage::Transport) return {std::nullopt, core::NewError(text)};
    IxResponse res;
    res.Duration = failure.Duration;
    res.Retryable = true;
    return {std::move(res), core::i18n::Errorf("request_error", text)};
  }

  IxResponse res;
  res.Status = reply->Status;
  res.StatusText = std::move(reply->StatusText);
  res.Headers = std::move(reply->Headers);
  res.Body = std::move(reply->Body);
  res.Duration = dry ? std::chrono::steady_clock::now() - start : reply->Duration;
  // The message is taken for successes too, so callers can read values such as a new identifier
  // from it.
  res.Message = MessageOf(res.Body);
  if (res.OK()) return {std::move(res), std::nullopt};
  // An empty message falls back to the raw body; the reply goes back with the error so callers can
  // inspect its status.
  auto err =
      core::Errorf("http error %d: %s", res.Status, ServerTextForError(res.Message.empty() ? res.Body : res.Message));
  return {std::move(res), std::move(err)};
}

core::Error RequestError(std::string_view method, std::string_view path, const core::Error& err) {
  return core::Errorf("HTTP %s %s: %w", method, path, err);
}

std::string ServerTextForError(std::string_view text) {
  return core::EscapeControlsAndBidi(core::Abbreviate(text, core::kServerMessageCharacters));
}

std::string MessageOf(std::string_view body) {
  // Only an object carries a message; a listing (an array, possibly large) is not parsed at all.
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  // A body like " [..." returns "" without being parsed at all.
  if (first == std::string_view::npos || body[first] != '{') return "";
  // Parsing without exceptions turns malformed JSON into a discarded value, which is not an object
  // and so gives "".
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object()) return "";
  // An empty "error" falls through: {"error":"","message":"x"} gives "x".
  if (const auto e = json.find("error"); e != json.end() && e->is_string() && !e->get_ref<const std::string&>().empty())
    return e->get<std::string>();
  if (const auto m = json.find("message"); m != json.end() && m->is_string()) return m->get<std::string>();
  return "";
}

core::Result<HealthResponse> DecodeHealthResponse(std::string_view body) {
  auto json = ParseJsonValue(body);
  if (!json) return core::Fail(json.error());
  HealthResponse h;
  // A JSON null body decodes to an all-empty HealthResponse instead of failing.
  if (json->is_null()) return h;
  constexpr std::string_view kRecordWords = "health reply";
  if (auto st = RequireObject(*json, kRecordWords); !st) return core::Fail(st.error());
  for (auto [key, field] : {std::pair{"version", &h.Version}, std::pair{"buildVersion", &h.BuildVersion},
                            std::pair{"runVersion", &h.RunVersion}, std::pair{"versionInfo", &h.VersionInfo},
                            std::pair{"semver", &h.SemVer}}) {
    // The first member that fails to read stops the decoding and fails the whole reply.
    if (auto st = ReadTextMember(*json, kRecordWords, key, *field); !st) return core::Fail(st.error());
  }
  return h;
}

core::Result<HealthResponse> GetServerInfo() {
  const FetchResult got = FetchWithTimeout("/health", "GET", std::nullopt, kHealthTimeout);
  if (got.Err) return core::Fail(core::i18n::Errorf("http_get_generic_error", got.Err->Text()));
  // Without an error, FetchWithTimeout always returns a reply, so Response can be dereferenced
  // here.
  auto health = DecodeHealthResponse(got.Response->Body);
  if (!health) return core::Fail(core::Errorf("JSON Unmarshal: %v", health.error()));
  return health;
}

// Any failure, including an undecodable health reply, counts as offline.
bool IsOnline() { return GetServerInfo().has_value(); }

}  // namespace dz::client
