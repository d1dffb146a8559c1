#include "client/http_transport.h"

#include <cctype>
#include <charconv>
#include <mutex>

#include <curl/curl.h>

#include "core/fmt.h"
#include "core/http_syntax.h"
#include "core/unicode.h"
#include "recordio/json_reader.h"

namespace dz::client {
namespace {

using Clock = std::chrono::steady_clock;

// `s` without blanks, tabs and line ends around it (the white space of a reply's head lines).
std::string_view TrimAsciiSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

bool IsLoopbackHost(std::string_view host) {
  return core::EqualFoldAscii(host, "localhost") || host.starts_with("127.") || host == "[::1]" || host == "::1";
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks collect during one transfer.
struct Collected {
  std::size_t maxBody = 0;
  // The bytes of body that arrived, collected or not.
  std::size_t received = 0;
  BodySink* sink = nullptr;
  BodySource* source = nullptr;
  // Why the source could not give the next piece of the request's body.
  std::optional<std::string> sourceFailure;
  bool sinkTold = false;
  bool sinkFailed = false;
  // Whether the transfer was ended once a failure's answer had given its message.
  bool failureCut = false;
  bool bodyTooLarge = false;
  bool headComplete = false;
  Clock::time_point headAt;
  int status = 0;
  std::string statusText;
  ResponseHeaders headers;
  // The length the final reply's head announces, when it does.
  std::optional<std::size_t> announcedLength;
  std::string body;
};

// Gives libcurl the next piece of the request's body from its source.
std::size_t OnUploadBytes(char* into, std::size_t size, std::size_t count, void* user) {
  auto& c = *static_cast<Collected*>(user);
  auto n = c.source->Read(into, size * count);
  if (!n) {
    c.sourceFailure = n.error().Text();
    return CURL_READFUNC_ABORT;
  }
  return *n;
}

// The announced length of a Content-Length value, if it is a plain decimal number.
std::optional<std::size_t> LengthOf(std::string_view value) {
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size() || value.empty()) return std::nullopt;
  return n;
}

std::size_t OnHeaderLine(char* data, std::size_t size, std::size_t count, void* user) {
  auto& c = *static_cast<Collected*>(user);
  const std::size_t n = size * count;
  const std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim reply (1xx) may have come before the final one.
    c.headers.clear();
    c.announcedLength.reset();
    c.headComplete = false;
    const auto space = line.find(' ');
    c.statusText = space == std::string_view::npos ? "" : std::string(TrimAsciiSpace(line.substr(space + 1)));
    c.status = 0;
    for (char ch : c.statusText) {
      if (!std::isdigit(static_cast<unsigned char>(ch))) break;
      c.status = c.status * 10 + (ch - '0');
    }
  } else if (TrimAsciiSpace(line).empty()) {
    if (c.status >= 200) {
      c.headComplete = true;
      c.headAt = Clock::now();
    }
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    const std::string name = CanonicalHeaderKey(TrimAsciiSpace(line.substr(0, colon)));
    const std::string_view value = TrimAsciiSpace(line.substr(colon + 1));
    if (name == "Content-Length") c.announcedLength = LengthOf(value);
    c.headers[name].emplace_back(value);
  }
  return n;
}

std::size_t OnBodyBytes(char* data, std::size_t size, std::size_t count, void* user) {
  auto& c = *static_cast<Collected*>(user);
  const std::size_t n = size * count;
  if (c.received + n > c.maxBody) {
    c.bodyTooLarge = true;
    return 0;  // makes libcurl stop with a write error
  }
  c.received += n;
  if (c.sink != nullptr) {
    if (c.status != 200) {
      // Only the start of a failure's answer is read: its message. The rest is not waited for.
      c.body.append(data, std::min(n, kKeptFailureBodyBytes - c.body.size()));
      if (c.body.size() < kKeptFailureBodyBytes) return n;
      c.failureCut = true;
      return 0;  // makes libcurl stop with a write error
    }
    if (!c.sinkTold) {
      c.sinkTold = true;
      if (c.announcedLength) c.sink->Announced(*c.announcedLength);
    }
    if (!c.sink->Take(std::string_view(data, n))) {
      c.sinkFailed = true;
      return 0;
    }
    return n;
  }
  // The whole body in one allocation when its length is known and allowed, with the room behind
  // it that lets the JSON reader parse it where it lies.
  if (c.body.empty() && c.announcedLength && *c.announcedLength <= c.maxBody) {
    c.body.reserve(*c.announcedLength + recordio::kJSONReadTail);
  }
  c.body.append(data, n);
  return n;
}

bool HasHeader(const OutgoingRequest& r, std::string_view name) {
  for (const auto& [n, _] : r.Headers)
    if (core::EqualFoldAscii(n, name)) return true;
  return false;
}

// Whether a URL was refused because it has no usable scheme or no host.
bool LacksSchemeOrHost(CURLUcode code) {
  return code == CURLUE_BAD_SCHEME || code == CURLUE_NO_SCHEME || code == CURLUE_UNSUPPORTED_SCHEME ||
         code == CURLUE_NO_HOST;
}

bool SendsEmptyLength(std::string_view method) { return method == "POST" || method == "PUT" || method == "PATCH"; }

struct CurlHandles {
  CURL* easy = curl_easy_init();
  CURLU* url = curl_url();
  curl_slist* headers = nullptr;
  ~CurlHandles() {
    curl_slist_free_all(headers);
    curl_url_cleanup(url);
    curl_easy_cleanup(easy);
  }
  void AddHeader(const std::string& line) { headers = curl_slist_append(headers, line.c_str()); }
};

}  // namespace

std::string CanonicalHeaderKey(std::string_view name) {
  if (!core::IsHttpToken(name)) return std::string(name);
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                : std::tolower(static_cast<unsigned char>(c)));
    upper = c == '-';
  }
  return out;
}

core::Status ValidateRequest(const OutgoingRequest& request) {
  if (!core::IsHttpToken(request.Method)) return core::Fail(core::Errorf("invalid method %q", request.Method));
  for (const auto& [name, _] : request.Headers)
    if (!core::IsHttpToken(name)) return core::Fail(core::Errorf("invalid header field name %q", name));
  return {};
}

std::expected<RawReply, TransferFailure> Transfer(const OutgoingRequest& request) {
  using Stage = TransferFailure::Stage;
  const auto start = Clock::now();
  auto since = [&](Clock::time_point t) { return std::chrono::duration_cast<std::chrono::nanoseconds>(t - start); };
  auto fail = [&](Stage stage, std::string text) {
    return std::unexpected(TransferFailure{stage, std::move(text), since(Clock::now())});
  };

  if (auto valid = ValidateRequest(request); !valid) return fail(Stage::Build, valid.error().Text());
  InitCurlOnce();
  CurlHandles h;
  if (!h.easy || !h.url) return fail(Stage::Build, "cannot create an HTTP client");
  const std::string where = core::Sprintf("%s %q", request.Method, request.Url);
  if (const CURLUcode uc = curl_url_set(h.url, CURLUPART_URL, request.Url.c_str(), CURLU_NON_SUPPORT_SCHEME);
      uc != CURLUE_OK) {
    // A URL without a usable scheme or host names no server to talk to: like an unsupported
    // scheme, that is a failure to reach the server, not a malformed request.
    if (LacksSchemeOrHost(uc)) return fail(Stage::Transport, core::Sprintf("%s: %s", where, curl_url_strerror(uc)));
    return fail(Stage::Build, core::Sprintf("invalid URL %q: %s", request.Url, curl_url_strerror(uc)));
  }
  if (request.Timeout.count() <= 0) return fail(Stage::Transport, where + ": deadline exceeded");

  char* host = nullptr;
  const bool loopback = curl_url_get(h.url, CURLUPART_HOST, &host, 0) == CURLUE_OK && IsLoopbackHost(host);
  curl_free(host);

  Collected got;
  got.maxBody = request.MaxBodyBytes;
  got.sink = request.Sink;
  got.source = request.Source;
  char errorText[CURL_ERROR_SIZE] = {};

  CURL* e = h.easy;
  curl_easy_setopt(e, CURLOPT_CURLU, h.url);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.Timeout.count()));
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeaderLine);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &got);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBodyBytes);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &got);
  if (loopback) curl_easy_setopt(e, CURLOPT_PROXY, "");

  if (request.Method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
  }
  if (request.Source != nullptr) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Source->Size()));
    curl_easy_setopt(e, CURLOPT_READFUNCTION, OnUploadBytes);
    curl_easy_setopt(e, CURLOPT_READDATA, &got);
  } else if (request.Body) {
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body->size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.Body->data());
  } else if (SendsEmptyLength(request.Method)) {
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
  }

  for (const auto& [name, value] : request.Headers) {
    const std::string v = core::WithoutLineBreaks(value);
    // libcurl drops a header given as "Name:"; "Name;" sends it with an empty value.
    h.AddHeader(v.empty() ? name + ";" : name + ": " + v);
  }
  // Leave out what libcurl would add by itself: a form Content-Type, "Accept: */*" and
  // "Expect: 100-continue".
  if (!HasHeader(request, "Content-Type")) h.AddHeader("Content-Type:");
  if (!HasHeader(request, "Accept")) h.AddHeader("Accept:");
  h.AddHeader("Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, h.headers);

  const CURLcode rc = curl_easy_perform(e);
  if (got.sourceFailure)
    return fail(Stage::Transport, core::Sprintf("%s: sending the body: %s", where, *got.sourceFailure));
  if (rc != CURLE_OK && !got.failureCut) {
    if (got.headComplete) {
      if (got.bodyTooLarge)
        return fail(Stage::BodyRead,
                    core::Sprintf("%s: response body larger than %d bytes", where, request.MaxBodyBytes));
      if (got.sinkFailed) return fail(Stage::BodyRead, core::Sprintf("%s: the body was refused as it arrived", where));
      return fail(Stage::BodyRead,
                  core::Sprintf("%s: reading the body: %s", where, errorText[0] ? errorText : curl_easy_strerror(rc)));
    }
    return fail(Stage::Transport, core::Sprintf("%s: %s", where, errorText[0] ? errorText : curl_easy_strerror(rc)));
  }
  if (!got.headComplete) return fail(Stage::Transport, where + ": no reply");
  return RawReply{got.status, std::move(got.statusText), std::move(got.headers), std::move(got.body),
                  since(got.headAt)};
}

}  // namespace dz::client
