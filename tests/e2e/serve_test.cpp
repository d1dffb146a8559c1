/*
 * These tests start `davezuz serve` in a fresh ServeSandbox on a FreePort, wait with
 * WaitUntilServing until the banner is out and the port accepts connections, and only then send
 * requests with curl, openssl or raw Connections. A running server is stopped with Signal followed
 * by Wait, which keeps reading the output pipes until they close, so shutdown lines and request
 * log lines are only certain to be in `out` after Wait. Cases where serve exits by itself (bad
 * options, a taken port, help) use Sandbox::Run instead and inspect its finished output.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "harness.h"
#include "serve_process.h"

namespace dz::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The regular expression of one request log line.
std::string LogLine(const std::string& method, const std::string& path) {
  return R"(127\.0\.0\.1:[0-9]+ )" + method + " " + path + R"( [0-9.]+(ns|µs|ms|s)\n)";
}

TEST(Serve, PlainHttpBannerRequestLogAndCleanStopOnSignal) {
  // Each signal gets its own sandbox, port and process, because the process ends inside the loop
  // body and its temporary folder must be gone afterwards.
  for (const int sig : {SIGTERM, SIGINT}) {
    ServeSandbox s;
    const int port = FreePort();
    ServeProcess serve(s, {"-p", std::to_string(port)});
    ASSERT_TRUE(serve.WaitUntilServing(port)) << serve.out << serve.err;
    // The banner, then the virtual file system's own lines.
    ASSERT_TRUE(serve.WaitForOutput("[virtualfs] initialized 16 virtual files\n")) << serve.out;
    // The office folder's name is not known beforehand, so it is read from the temporary folder
    // once the initialized line shows it exists; exactly one folder proves a single run made one.
    const auto dirs = s.OfficeDirs();
    ASSERT_EQ(dirs.size(), 1u);
    // The whole output can be compared here only because no request has been made yet, so no log
    // line can be mixed in.
    EXPECT_EQ(serve.out,
              "Starting HTTP WebDAV server (rw) on http://localhost:" + std::to_string(port) +
                  "\n"
                  "Available virtual files: accounts.*, partners.*, clients.*, tasks.* (csv, xlsx, json, yaml)\n"
                  "Auth: none (public)\n"
                  "Listening on 127.0.0.1 only: other machines cannot connect (they can with --user and --pass)\n"
                  "Press Ctrl+C to stop.\n"
                  "[virtualfs] using temp dir for Office files: " +
                  dirs[0].string() + "\n[virtualfs] initialized 16 virtual files\n");

    // The space is sent percent-encoded and with a query; the log line checked below shows the
    // decoded path without the query.
    const RunResult get = Curl(s, {"-o", "/dev/null", "-w", "%{http_code}",
                                   "http://127.0.0.1:" + std::to_string(port) + "/Mappe%201.csv?x=1"});
    EXPECT_EQ(get.status, 0) << get.err;
    // The file need not exist, so only the absence of a challenge is checked: without --user
    // nothing asks for credentials.
    EXPECT_NE(StatusOf(get), "401");
    // The log line comes after the response reaches curl, so it is waited for before its format is
    // checked.
    EXPECT_TRUE(serve.WaitForOutput(" GET /Mappe 1.csv ")) << serve.out;
    EXPECT_TRUE(std::regex_search(serve.out, std::regex(LogLine("GET", "/Mappe 1\\.csv")))) << serve.out;

    serve.Signal(sig);
    // Both signals must give exit status 0, not 128 plus the signal number.
    EXPECT_EQ(serve.Wait(), 0) << serve.out << serve.err;
    EXPECT_TRUE(serve.out.ends_with("\nShutting down...\n[virtualfs] cleaned up temp dir: " + dirs[0].string() + "\n"))
        << serve.out;
    // The folder named in the cleanup line must really be removed.
    EXPECT_FALSE(fs::exists(dirs[0]));
    EXPECT_EQ(serve.err, "");
  }
}

TEST(Serve, BasicAuthenticationAnswers401WithTheChallenge) {
  ServeSandbox s;
  const int port = FreePort();
  // The long form of the port option, where the other tests use -p.
  ServeProcess serve(s, {"--port", std::to_string(port), "--user", "alice", "--pass", "s3cret"});
  ASSERT_TRUE(serve.WaitUntilServing(port)) << serve.out << serve.err;
  EXPECT_NE(serve.out.find("Auth: Basic (user=alice)\n"), std::string::npos) << serve.out;
  EXPECT_NE(serve.out.find("Listening on all network interfaces\n"), std::string::npos) << serve.out;
  // Only the banner printed so far is searched; the user name may appear, the password must not.
  EXPECT_EQ(serve.out.find("s3cret"), std::string::npos) << "the password is never printed";
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/accounts.csv";

  const RunResult none = Curl(s, {"-i", url});
  EXPECT_TRUE(none.out.starts_with("HTTP/1.1 401")) << none.out;
  EXPECT_NE(none.out.find("\r\nWWW-Authenticate: Basic realm=\"WebDAV\"\r\n"), std::string::npos) << none.out;
  EXPECT_TRUE(none.out.ends_with("\r\n\r\nUnauthorized")) << none.out;

  const RunResult wrong = Curl(s, {"-o", "/dev/null", "-w", "%{http_code}", "-u", "alice:S3cret", url});
  EXPECT_EQ(StatusOf(wrong), "401");
  const RunResult right = Curl(s, {"-o", "/dev/null", "-w", "%{http_code}", "-u", "alice:s3cret", url});
  EXPECT_NE(StatusOf(right), "401");
  EXPECT_NE(StatusOf(right), "000") << right.err;

  // Refused requests are logged as well.
  EXPECT_TRUE(serve.WaitForOutput(" GET /accounts.csv ")) << serve.out;
  serve.Signal(SIGTERM);
  EXPECT_EQ(serve.Wait(), 0);
  const std::regex line(LogLine("GET", "/accounts\\.csv"));
  // Counted after Wait so all output is collected: the unauthenticated, the wrong-password and the
  // right request each give one log line, refused or not.
  EXPECT_EQ(std::distance(std::sregex_iterator(serve.out.begin(), serve.out.end(), line), std::sregex_iterator()), 3)
      << serve.out;
}

// An IPv4 address of this host that is not a loopback address, if it has one.
std::optional<in_addr_t> NonLoopbackAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<in_addr_t> found;
  // The loop stops at the first match, so the first non-loopback IPv4 address in the list is used.
  for (ifaddrs* i = list; i != nullptr && !found; i = i->ifa_next) {
    // Entries without an address and non-IPv4 entries are skipped.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    const auto a = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
    if ((ntohl(a) >> 24) != 127) found = a;
  }
  ::freeifaddrs(list);
  return found;
}

TEST(Serve, WithoutAUserOnlyLoopbackConnectionsAreAccepted) {
  const auto external = NonLoopbackAddress();
  // A host with only loopback addresses cannot show the difference, so the test is skipped there.
  if (!external) GTEST_SKIP() << "this host has no non-loopback IPv4 address";
  for (const bool withUser : {false, true}) {
    ServeSandbox s;
    const int port = FreePort();
    std::vector<std::string> args{"-p", std::to_string(port)};
    if (withUser) args.insert(args.end(), {"--user", "alice", "--pass", "s3cret"});
    ServeProcess serve(s, args);
    ASSERT_TRUE(serve.WaitUntilServing(port)) << serve.out << serve.err;
    EXPECT_TRUE(Connection(port).Connected());
    // The external address is reachable only when a user is set, matching the banner's claim about
    // other machines.
    EXPECT_EQ(Connection(port, *external).Connected(), withUser);
    serve.Signal(SIGTERM);
    EXPECT_EQ(serve.Wait(), 0);
  }
}

TEST(Serve, ReadOnlyRefusesWritingMethods) {
  ServeSandbox s;
  const int port = FreePort();
  ServeProcess serve(s, {"-p", std::to_string(port), "--read-only"});
  ASSERT_TRUE(serve.WaitUntilServing(port)) << serve.out << serve.err;
  EXPECT_TRUE(serve.out.starts_with("Starting HTTP WebDAV server (ro) on http://localhost:")) << serve.out;
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/accounts.csv";
  // Each method gets a body via --data-binary; curl prints the response body and then the status,
  // so "read-only403" means body "read-only" with status 403.
  for (const char* method : {"PUT", "DELETE", "MKCOL", "MOVE", "COPY", "PROPPATCH", "LOCK", "UNLOCK"}) {
    const RunResult r = Curl(s, {"-X", method, "-w", "%{http_code}", "--data-binary", "x", url});
    EXPECT_EQ(r.out, "read-only403") << method;
  }
  const RunResult get = Curl(s, {"-o", "/dev/null", "-w", "%{http_code}", url});
  // Reads still work in read-only mode; only the absence of 403 is checked.
  EXPECT_NE(StatusOf(get), "403");
  serve.Signal(SIGTERM);
  EXPECT_EQ(serve.Wait(), 0);
}

TEST(Serve, HttpsWithASelfSignedCertificateForTheHosts) {
  ServeSandbox s;
  const int port = FreePort();
  // --http=false turns TLS on, and with no --cert or --key serve makes its own certificate.
  ServeProcess serve(s, {"-p", std::to_string(port), "--http=false"});
  ASSERT_TRUE(serve.WaitUntilServing(port)) << serve.out << serve.err;
  EXPECT_TRUE(serve.out.starts_with("Starting HTTPS WebDAV server (rw) on https://localhost:" + std::to_string(port) +
                                    "\nAvailable virtual files: accounts.*, partners.*, clients.*, tasks.* (csv, xlsx, "
                                    "json, yaml)\n(self-signed certificate will be generated; browsers will warn)\n"))
      << serve.out;

  const std::string pem = ServedCertificate(s, port);
  // An empty result means openssl's output held no complete PEM block.
  ASSERT_FALSE(pem.empty());
  const fs::path ca = s.Home() / "served.pem";
  std::ofstream(ca) << pem;
  const RunResult text = RunProcess("/usr/bin/openssl", {"x509", "-noout", "-text", "-in", ca.string()}, s.Env());
  // Each expected piece is looked for as a substring of openssl's text dump of the served
  // certificate.
  for (const char* expected :
       {"Subject: O = davezuz", "Issuer: O = davezuz", "Public-Key: (2048 bit)", "Digital Signature, Key Encipherment",
        "TLS Web Server Authentication", "CA:FALSE", "DNS:localhost, IP Address:127.0.0.1", "sha256WithRSAEncryption"})
    EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;

  // A client that trusts that certificate verifies the server under both names.
  for (const std::string host : {"localhost", "127.0.0.1"}) {
    const RunResult r = Curl(
        s, {"--cacert", ca.string(), "-o", "/dev/null", "-w", "%{http_code}", "--resolve",
            "localhost:" + std::to_string(port) + ":127.0.0.1", "https://" + host + ":" + std::to_string(port) + "/"});
    EXPECT_EQ(r.status, 0) << host << ": " << r.err;
  }
  // Without trusting it the handshake is refused.
  const RunResult untrusted = Curl(s, {"-o", "/dev/null", "https://127.0.0.1:" + std::to_string(port) + "/"});
  // curl's default trust store does not hold the generated certificate, so the handshake fails and
  // curl exits with a nonzero status.
  EXPECT_NE(untrusted.status, 0);
  EXPECT_TRUE(serve.WaitForOutput(" GET / ")) << serve.out;
  serve.Signal(SIGTERM);
  EXPECT_EQ(serve.Wait(), 0);
}

TEST(Serve, HttpsWithCertificateFiles) {
  ServeSandbox s;
  const fs::path cert = s.Home() / "cert.pem", key = s.Home() / "key.pem";
  // The certificate is valid for files.example only, so success below shows serve presents these
  // files rather than a certificate of its own.
  const RunResult made =
      RunProcess("/usr/bin/openssl",
                 {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(), "-out", cert.string(),
                  "-days", "1", "-subj", "/CN=files.example", "-addext", "subjectAltName=DNS:files.example"},
                 s.Env());
  ASSERT_EQ(made.status, 0) << made.err;
  const int port = FreePort();
  ServeProcess serve(s, {"-p", std::to_string(port), "--http=false", "--cert", cert.string(), "--key", key.string()});
  ASSERT_TRUE(serve.WaitUntilServing(port)) << serve.out << serve.err;
  // The banner must not announce a generated certificate when files are given.
  EXPECT_EQ(serve.out.find("self-signed"), std::string::npos) << serve.out;
  const RunResult r = Curl(s, {"--cacert", cert.string(), "-o", "/dev/null", "--resolve",
                               "files.example:" + std::to_string(port) + ":127.0.0.1",
                               "https://files.example:" + std::to_string(port) + "/"});
  EXPECT_EQ(r.status, 0) << r.err;
  serve.Signal(SIGTERM);
  EXPECT_EQ(serve.Wait(), 0);
}

TEST(Serve, FailuresToStartEndWithStatusOne) {
  ServeSandbox s;
  std::ofstream(s.Home() / "cert.pem") << "not a certificate";
  std::ofstream(s.Home() / "key.pem") << "not a key";
  const std::string port = std::to_string(FreePort());
  const std::string missing = (s.Home() / "missing.pem").string();
  struct Case {
    std::vector<std::string> args;
    std::string error;
    bool banner;
  };
  // Option checks fail before the banner; the last two cases fail only while reading the files,
  // after the HTTPS banner is printed.
  const std::vector<Case> cases = {
      {{"-p", port, "--http=false", "--cert", (s.Home() / "cert.pem").string()},
       "Error: --cert and --key must be given together\n",
       false},
      {{"-p", port, "--key", (s.Home() / "key.pem").string()},
       "Error: --cert and --key must be given together\n",
       false},
      {{"-p", "70000"}, "Error: invalid port 70000: must be from 1 to 65535\n", false},
      {{"-p", port, "--user", "alice"},
       "Error: --user needs a non-empty --pass: other machines can connect when a user is set\n",
       false},
      {{"-p", port, "--user", "alice", "--pass", ""},
       "Error: --user needs a non-empty --pass: other machines can connect when a user is set\n",
       false},
      {{"-p", port, "--pass", "s3cret"},
       "Error: --pass needs --user: without a user no password is asked for\n",
       false},
      {{"-p", port, "--user", " ", "--pass", "s3cret"},
       "Error: --user needs a visible character: a blank user name cannot be told from none\n",
       false},
      {{"-p", port, "--cert", (s.Home() / "cert.pem").string(), "--key", (s.Home() / "key.pem").string()},
       "Error: --cert and --key need --http=false: plain HTTP would not use them\n",
       false},
      {{"-p", port, "--http=false", "--cert", missing, "--key", (s.Home() / "key.pem").string()},
       "Error: open " + missing + ": No such file or directory\n",
       true},
      {{"-p", port, "--http=false", "--cert", (s.Home() / "cert.pem").string(), "--key",
        (s.Home() / "key.pem").string()},
       "Error: tls: no certificate in the PEM input: ",
       true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"serve"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Run waits for serve to exit, which each of these cases must do by itself.
    const RunResult r = s.Run(args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_TRUE(r.err.starts_with(c.error)) << r.err;
    EXPECT_EQ(r.out.starts_with("Starting HTTPS"), c.banner) << r.out;
  }
}

TEST(Serve, APortInUseEndsWithTheListenErrorAndStatusOne) {
  ServeSandbox s;
  // Binding port 0 lets the kernel choose a free port; getsockname then reads which one it chose.
  const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The socket listens, so serve's own attempt to listen on that port fails.
  ASSERT_EQ(::listen(taken, 1), 0);
  ::getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string port = std::to_string(ntohs(addr.sin_port));

  const RunResult r = s.Run({"serve", "-p", port});
  ::close(taken);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("Starting HTTP WebDAV server (rw) on http://localhost:" + port + "\n")) << r.out;
  EXPECT_TRUE(r.err.starts_with("Error: listen tcp 127.0.0.1:" + port + ": Address already in use\n")) << r.err;
  // The folder created before listening is not removed when the start fails.
  EXPECT_EQ(s.OfficeDirs().size(), 1u) << "the temporary folder stays after a failed start";
}

TEST(Serve, SignalDuringAnUnfinishedRequestStillEndsCleanly) {
  ServeSandbox s;
  const int port = FreePort();
  ServeProcess serve(s, {"-p", std::to_string(port)});
  ASSERT_TRUE(serve.WaitUntilServing(port)) << serve.out << serve.err;
  // A request whose body is still on its way, and an idle keep-alive connection.
  Connection uploading(port);
  ASSERT_TRUE(uploading.Connected());
  // The header declares 1000 bytes but only the 7 of "partial" follow, so the body is still
  // incomplete when the signal arrives.
  uploading.Send("PUT /accounts.csv HTTP/1.1\r\nHost: localhost\r\nContent-Length: 1000\r\n\r\npartial");
  Connection idle(port);
  ASSERT_TRUE(idle.Connected());
  // Gives serve time to accept both connections and read the partial request before the signal.
  std::this_thread::sleep_for(200ms);
  serve.Signal(SIGTERM);
  EXPECT_EQ(serve.Wait(), 0) << serve.out << serve.err;
  EXPECT_TRUE(serve.out.find("Shutting down...\n[virtualfs] cleaned up temp dir: ") != std::string::npos) << serve.out;
  // Whatever serve sent before closing must not contain a 2xx status, so the partial upload was
  // not accepted.
  EXPECT_EQ(uploading.ReadAll().find("HTTP/1.1 2"), std::string::npos) << "the unfinished upload was not taken";
  // The temporary folder is removed even though connections were still open at shutdown.
  EXPECT_TRUE(s.OfficeDirs().empty());
}

TEST(Serve, HelpNamesTheOptionsAndSaysWhoCanConnect) {
  // A plain Sandbox is enough, since help starts no server and needs no temporary folder.
  Sandbox s;
  const RunResult r = s.Run({"serve", "--help"});
  EXPECT_EQ(r.status, 0);
  // Each entry is looked for as a substring; the leading spaces also check where the option names
  // sit in the help layout.
  for (const char* line :
       {"  -p, --port int ", "Port to listen on (default 8090)", "      --http ",
        "Disable TLS and serve plain HTTP (default true)", "      --cert string ", "TLS certificate file (PEM)",
        "      --key string ", "TLS private key file (PEM)",
        "Comma-separated hostnames/IPs for self-signed cert (when no cert/key provided) (default "
        "\"localhost,127.0.0.1\")",
        "Basic auth username (optional)", "Basic auth password (optional)",
        "Serve in read-only mode (disable write methods)", "this machine only", "reachable from other machines"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

}  // namespace
}  // namespace dz::e2e
