#include "webdav/serve.h"

#include <curl/curl.h>

#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace dz::webdav {
namespace {

using namespace std::chrono_literals;

TEST(ServeBanner, ShowsModeSchemePortCertificateAndAuthentication) {
  ServeOptions plain;
  EXPECT_EQ(ServeBanner(plain),
            "Starting HTTP WebDAV server (rw) on http://localhost:8090\n"
            "Available virtual files: accounts.*, partners.*, clients.*, tasks.* (csv, xlsx, json, yaml)\n"
            "Auth: none (public)\n"
            "Listening on 127.0.0.1 only: other machines cannot connect (they can with --user and --pass)\n"
            "Press Ctrl+C to stop.\n");

  ServeOptions tls;
  tls.Http = false;
  tls.Port = 9443;
  tls.ReadOnly = true;
  tls.User = "alice";
  tls.Pass = "never shown";
  EXPECT_EQ(ServeBanner(tls),
            "Starting HTTPS WebDAV server (ro) on https://localhost:9443\n"
            "Available virtual files: accounts.*, partners.*, clients.*, tasks.* (csv, xlsx, json, yaml)\n"
            "(self-signed certificate will be generated; browsers will warn)\n"
            "Auth: Basic (user=alice)\n"
            "Listening on all network interfaces\n"
            "Press Ctrl+C to stop.\n");

  ServeOptions files = tls;
  files.Cert = "cert.pem";
  files.Key = "key.pem";
  EXPECT_EQ(ServeBanner(files).find("self-signed"), std::string::npos);
}

TEST(ListenAddress, IsLoopbackUnlessAUserIsRequired) {
  ServeOptions options;
  options.Pass = "a password alone opens nothing";
  EXPECT_EQ(ListenAddress(options, true), "127.0.0.1");
  EXPECT_EQ(ListenAddress(options, false), "127.0.0.1");
  options.User = "alice";
  EXPECT_EQ(ListenAddress(options, true), "::");
  EXPECT_EQ(ListenAddress(options, false), "0.0.0.0");
}

// Default options changed by `change`.
ServeOptions With(const std::function<void(ServeOptions&)>& change) {
  ServeOptions options;
  change(options);
  return options;
}

TEST(RunServe, RefusesOptionsThatDoNotFitTogether) {
  const std::vector<std::pair<ServeOptions, std::string>> cases = {
      {With([](auto& o) { o.Http = false, o.Cert = "cert.pem"; }), "--cert and --key must be given together"},
      {With([](auto& o) { o.Http = false, o.Key = "key.pem"; }), "--cert and --key must be given together"},
      {With([](auto& o) { o.Cert = "cert.pem"; }), "--cert and --key must be given together"},
      {With([](auto& o) { o.Cert = "cert.pem", o.Key = "key.pem"; }),
       "--cert and --key need --http=false: plain HTTP would not use them"},
      {With([](auto& o) { o.User = "alice"; }),
       "--user needs a non-empty --pass: other machines can connect when a user is set"},
      {With([](auto& o) { o.Pass = "s3cret"; }), "--pass needs --user: without a user no password is asked for"},
      {With([](auto& o) { o.User = " ", o.Pass = "s3cret"; }),
       "--user needs a visible character: a blank user name cannot be told from none"},
      {With([](auto& o) {
         o.User = "\t \xC2\xA0\xE3\x80\x80", o.Pass = "s3cret";
       }),  // tab, no-break and ideographic space
       "--user needs a visible character: a blank user name cannot be told from none"},
      {With([](auto& o) { o.User = "\x01\x7F", o.Pass = "s3cret"; }),
       "--user needs a visible character: a blank user name cannot be told from none"},
      {With([](auto& o) { o.User = "al:ice", o.Pass = "s3cret"; }),
       "--user cannot hold a colon: Basic authentication ends the user name there"},
      {With([](auto& o) { o.Port = 0; }), "invalid port 0: must be from 1 to 65535"},
      {With([](auto& o) { o.Port = 65536; }), "invalid port 65536: must be from 1 to 65535"},
      {With([](auto& o) { o.Port = -1; }), "invalid port -1: must be from 1 to 65535"},
  };
  for (const auto& [options, message] : cases) {
    const auto st = RunServe(options);
    ASSERT_FALSE(st) << message;
    EXPECT_EQ(st.error().Text(), message);
  }
}

// Sends one GET to the server and gives the status (0 when the transfer failed).
long Get(std::uint16_t port) {
  CURL* h = curl_easy_init();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(
      h, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
  long status = 0;
  if (curl_easy_perform(h) == CURLE_OK) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(h);
  return status;
}

TEST(ShutdownWithin, LetsARunningRequestFinish) {
  std::promise<void> entered;
  auto server = HttpServer::Start({}, [&](const HttpRequest&) {
    entered.set_value();
    std::this_thread::sleep_for(300ms);
    return HttpResponse{200, {}, "done", false};
  });
  ASSERT_TRUE(server) << server.error().Text();
  const auto port = (*server)->Port();
  auto reply = std::async(std::launch::async, [port] { return Get(port); });
  entered.get_future().wait();
  ShutdownWithin(std::move(*server), 5s);
  EXPECT_EQ(reply.get(), 200);
  EXPECT_EQ(Get(port), 0) << "no longer listening";
}

TEST(ShutdownWithin, GivesUpOnAHandlerThatDoesNotReturn) {
  auto release = std::make_shared<std::promise<void>>();
  auto released = release->get_future().share();
  auto entered = std::make_shared<std::promise<void>>();
  auto server = HttpServer::Start({}, [released, entered](const HttpRequest&) {
    entered->set_value();
    released.wait();
    return HttpResponse{200, {}, "late", false};
  });
  ASSERT_TRUE(server) << server.error().Text();
  const auto port = (*server)->Port();
  auto reply = std::async(std::launch::async, [port] { return Get(port); });
  entered->get_future().wait();
  ShutdownWithin(std::move(*server), 200ms);  // returns although the handler still runs
  EXPECT_EQ(Get(port), 0) << "no longer listening";
  release->set_value();
  EXPECT_EQ(reply.get(), 0) << "the connection was closed at the deadline";
}

}  // namespace
}  // namespace dz::webdav
