#include "webdav/serve.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "core/console.h"
#include "core/fmt.h"
#include "core/unicode.h"
#include "webdav/access_filter.h"
#include "webdav/bridge.h"
#include "webdav/handler.h"
#include "webdav/request_log.h"
#include "webdav/tls_identity.h"

namespace dz::webdav {

namespace {

using namespace std::chrono_literals;

constexpr auto kShutdownDeadline = 5s;
constexpr auto kHeaderReadTimeout = 5s;
// Time given to a stop that reached its deadline to close what is left.
constexpr auto kShutdownSettle = 250ms;

// Blocks SIGINT and SIGTERM from construction on, for this thread and every thread it starts
// afterwards, so that only Wait receives them; restores the signal mask when it goes, dropping
// signals that arrived in the meantime (serve is ending anyway).
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
  }
  ~StopSignals() {
    const timespec now{0, 0};
    while (sigtimedwait(&set_, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Waits until one of the signals arrives.
  void Wait() {
    int received = 0;
    while (sigwait(&set_, &received) != 0) {
    }
  }

 private:
  sigset_t set_{};
  sigset_t previous_{};
};

// Whether the host can open IPv6 sockets.
bool HasIpv6() {
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The TLS identity: the certificate files when both are given, else a new self-signed certificate.
core::Result<PemKeyPair> LoadTlsIdentity(const ServeOptions& options) {
  if (!options.Cert.empty() && !options.Key.empty()) return ReadKeyPairFiles(options.Cert, options.Key);
  auto generated = generateSelfSignedCert(parseHosts(options.Hosts));
  if (!generated) return core::Fail(core::Errorf("failed to generate self-signed certificate: %w", generated.error()));
  if (auto st = CheckKeyPair(*generated); !st)
    return core::Fail(core::Errorf("cannot load generated key pair: %w", st.error()));
  return generated;
}

// Whether a text holds a character that shows: one that is printable and no white space.
bool HasVisibleCharacter(std::string_view text) {
  for (std::size_t size = 0; !text.empty(); text.remove_prefix(size)) {
    const char32_t r = core::DecodeRune(text, size);
    if (r != core::kRuneError && core::IsPrint(r) && !core::IsSpace(r)) return true;
  }
  return false;
}

// Checks the options that cannot work together.
core::Status CheckOptions(const ServeOptions& options) {
  if (options.Port < 1 || options.Port > 65535)
    return core::Fail(core::Errorf("invalid port %d: must be from 1 to 65535", options.Port));
  // One certificate file without the other is a mistake; a generated certificate would hide it.
  if (options.Cert.empty() != options.Key.empty())
    return core::Fail(core::NewError("--cert and --key must be given together"));
  if (options.Http && !options.Cert.empty())
    return core::Fail(core::NewError("--cert and --key need --http=false: plain HTTP would not use them"));
  // A blank user name cannot be told from none, in the banner nor in a client's log-in dialogue.
  if (!options.User.empty() && !HasVisibleCharacter(options.User))
    return core::Fail(core::NewError("--user needs a visible character: a blank user name cannot be told from none"));
  // No client could sign in: Basic authentication ends the user name at the first colon.
  if (options.User.find(':') != std::string::npos)
    return core::Fail(core::NewError("--user cannot hold a colon: Basic authentication ends the user name there"));
  // A user opens the bridge to other machines, so the password must keep them out.
  if (!options.User.empty() && options.Pass.empty())
    return core::Fail(core::NewError("--user needs a non-empty --pass: other machines can connect when a user is set"));
  if (options.User.empty() && !options.Pass.empty())
    return core::Fail(core::NewError("--pass needs --user: without a user no password is asked for"));
  return {};
}

// Binds the server; with a user on every interface, IPv4 alone when IPv6 cannot be bound.
core::Result<std::unique_ptr<HttpServer>> Listen(HttpServerOptions settings, const ServeOptions& options,
                                                 HttpHandler handler) {
  settings.Address = ListenAddress(options, HasIpv6());
  auto server = HttpServer::Start(settings, handler);
  if (!server && settings.Address == "::") {
    settings.Address = ListenAddress(options, false);
    if (auto v4 = HttpServer::Start(settings, handler)) return v4;
  }
  return server;
}

}  // namespace

std::string ServeBanner(const ServeOptions& options) {
  std::string banner =
      core::Sprintf("Starting %s WebDAV server (%s) on %s://localhost:%d\n", options.Http ? "HTTP" : "HTTPS",
                    options.ReadOnly ? "ro" : "rw", options.Http ? "http" : "https", options.Port);
  banner += "Available virtual files: accounts.*, partners.*, clients.*, tasks.* (csv, xlsx, json, yaml)\n";
  if (!options.Http && options.Cert.empty() && options.Key.empty())
    banner += "(self-signed certificate will be generated; browsers will warn)\n";
  banner += options.User.empty() ? std::string("Auth: none (public)\n")
                                 : core::Sprintf("Auth: Basic (user=%s)\n", options.User);
  banner += options.User.empty()
                ? "Listening on 127.0.0.1 only: other machines cannot connect (they can with --user and --pass)\n"
                : "Listening on all network interfaces\n";
  banner += "Press Ctrl+C to stop.\n";
  return banner;
}

std::string ListenAddress(const ServeOptions& options, bool ipv6) {
  if (options.User.empty()) return "127.0.0.1";
  return ipv6 ? "::" : "0.0.0.0";
}

void ShutdownWithin(std::unique_ptr<HttpServer> server, std::chrono::milliseconds deadline) {
  auto stopped = std::make_shared<std::promise<void>>();
  auto done = stopped->get_future();
  HttpServer* raw = server.get();
  std::thread([raw, deadline, stopped] {
    raw->Stop(deadline);
    stopped->set_value();
  }).detach();
  if (done.wait_for(deadline + kShutdownSettle) == std::future_status::ready) return;
  // A handler is still running: the server stays alive for it until the process ends.
  (void)server.release();
}

core::Status RunServe(const ServeOptions& options) {
  if (auto st = CheckOptions(options); !st) return st;
  // Signals are held from here on, so every thread the server starts leaves them to Wait.
  StopSignals signals;
  core::console::Printf("%s", ServeBanner(options));

  Bridge bridge = MakeBridge(options.ReadOnly);
  HttpHandler handler = logRequest(std::move(bridge.Handler));

  HttpServerOptions settings;
  // Who may write is known from the header: a refused request's body is never read.
  settings.CheckHeader = logRefusal(
      MakeAccessFilter(AccessRules{options.User, options.Pass, options.ReadOnly, parseHosts(options.Hosts)}));
  settings.Port = static_cast<std::uint16_t>(options.Port);
  settings.HeaderReadTimeout = kHeaderReadTimeout;
  settings.MaxBodyBytes = bridge.MaxBodyBytes;
  // Every other method's body is a small XML document: refused before it is read.
  settings.MaxOtherBodyBytes = HandlerOptions{}.MaxXmlBodyBytes;
  if (!options.Http) {
    auto identity = LoadTlsIdentity(options);
    if (!identity) return core::Fail(identity.error());
    settings.Tls = TlsIdentity{std::move(identity->Certificate), std::move(identity->PrivateKey)};
  }
  auto server = Listen(std::move(settings), options, std::move(handler));
  if (!server) return core::Fail(server.error());

  signals.Wait();
  core::console::Printf("Shutting down...\n");
  ShutdownWithin(std::move(*server), kShutdownDeadline);
  bridge.Files->RemoveTempDir();
  return {};
}

}  // namespace dz::webdav
