#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

namespace dz::e2e {

// The test platform server (tests/platform) running as its own process on 127.0.0.1 with a
// free port; stopped with SIGTERM when the object goes. Its request log and fault plan are
// reached over HTTP under "/_test/".
class PlatformProcess {
 public:
  // Starts the server with extra arguments (e.g. "--token", name, account, full name) and waits
  // for the base URL it prints.
  explicit PlatformProcess(const std::vector<std::string>& extraArgs = {}) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    std::vector<std::string> argvText{DZ_PLATFORM, "--port", "0"};
    argvText.insert(argvText.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    url_ = ReadLine(out[0]);
    // Whatever the server prints later is read and dropped until it ends: a closed pipe would
    // end it with SIGPIPE on its next line.
    drain_ = std::thread([fd = out[0]] {
      char buf[4096];
      while (::read(fd, buf, sizeof buf) > 0) {
      }
      ::close(fd);
    });
    if (!url_.starts_with("http://127.0.0.1:")) {
      Stop();
      throw std::runtime_error("platform server did not start: " + url_);
    }
  }

  ~PlatformProcess() { Stop(); }
  PlatformProcess(const PlatformProcess&) = delete;
  PlatformProcess& operator=(const PlatformProcess&) = delete;

  // The base URL, "http://127.0.0.1:<port>".
  const std::string& Url() const { return url_; }
  // The server's name in davezuz's identifier cache files, "127.0.0.1_<port>".
  std::string CacheName() const { return "127.0.0.1_" + url_.substr(url_.rfind(':') + 1); }

  // Every request the server received (its "/_test/" calls left out), oldest first: objects with
  // "method", "target", "headers" (name as received to value) and "body".
  nlohmann::json Log() const { return nlohmann::json::parse(Call("GET", "/_test/log", "")); }
  // The logged requests to one target.
  std::vector<nlohmann::json> Requests(std::string_view target) const {
    std::vector<nlohmann::json> out;
    for (const auto& r : Log())
      if (r["target"] == target) out.push_back(r);
    return out;
  }
  // Forgets the logged requests.
  void ClearLog() const { Call("DELETE", "/_test/log", ""); }
  // Plans a fault: {"path", "method", "delayMs", "drop", "status", "body", "contentType", "times"}.
  void AddFault(const nlohmann::json& fault) const { Call("POST", "/_test/fault", fault.dump()); }

  // Seeds the record store: {"group", "resource", "records": [...]} and/or {"count", "first"}.
  void Seed(const nlohmann::json& seed) const { Call("POST", "/_test/seed", seed.dump()); }

  // Stops the server (SIGTERM; SIGKILL when it does not end in time).
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      bool ended = false;
      for (int i = 0; i < 100 && !ended; ++i) {
        ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!ended) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
      pid_ = -1;
    }
    // The server's end closed the pipe, so the drain has stopped reading.
    if (drain_.joinable()) drain_.join();
  }

 private:
  static std::string ReadLine(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char c;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      if (::read(fd, &c, 1) != 1 || c == '\n') break;
      line.push_back(c);
    }
    return line;
  }

  std::string Call(const std::string& method, const std::string& path, const std::string& body) const {
    CURL* h = curl_easy_init();
    std::string reply;
    const std::string url = url_ + path;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 10L);
    if (!body.empty()) curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(
        h, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* u) {
          static_cast<std::string*>(u)->append(p, s * n);
          return s * n;
        });
    long status = 0;
    const CURLcode rc = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(h);
    if (rc != CURLE_OK || status >= 300)
      throw std::runtime_error("platform control call failed: " + method + " " + path);
    return reply;
  }

  pid_t pid_ = -1;
  std::string url_;
  std::thread drain_;
};

}  // namespace dz::e2e
