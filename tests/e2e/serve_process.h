#pragma once

// Running `davezuz serve` in end-to-end tests: the process with its output, a sandbox with its own
// temporary folder, and the curl and openssl programs as clients.

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "harness.h"

namespace dz::e2e {

// A free TCP port on 127.0.0.1 at the moment of asking. It is drawn below the kernel's range of
// ephemeral ports (32768 and up), so the outgoing connections of concurrent tests cannot take it
// between this call and the moment serve binds it.
inline int FreePort() {
  static std::minstd_rand draw(static_cast<unsigned>(::getpid()) * 7919u +
                               static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int port = 20000 + static_cast<int>(draw() % 12000);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (free) return port;
  }
  return 0;
}

// A TCP connection to 127.0.0.1 (or another IPv4 address of this host).
class Connection {
 public:
  explicit Connection(int port, in_addr_t address = htonl(INADDR_LOOPBACK)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    WaitAtMost(std::chrono::seconds(15));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = address;
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Connection() { ::close(fd_); }
  bool Connected() const { return connected_; }
  void Send(std::string_view bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Sets how long a read waits for data (a safety bound: a broken server must not hang the tests).
  void WaitAtMost(std::chrono::seconds bound) {
    timeval tv{static_cast<time_t>(bound.count()), 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  // Reads until the peer closes the connection (or the receive bound runs out).
  std::string ReadAll() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd_, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
    closedByPeer_ = n == 0 || (n < 0 && errno == ECONNRESET);
    return out;
  }
  // Reads until `marker` has arrived (or the peer closes, or the receive bound runs out); gives
  // everything read so far.
  std::string ReadUntil(std::string_view marker) {
    std::string out;
    char c;
    while (out.find(marker) == std::string::npos && ::recv(fd_, &c, 1, 0) == 1) out.push_back(c);
    return out;
  }
  // Whether the last ReadAll ended because the peer closed the connection, not at the bound.
  bool ClosedByPeer() const { return closedByPeer_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closedByPeer_ = false;
};

// A running `davezuz serve` in a sandbox; its standard output and error are collected.
class ServeProcess {
 public:
  ServeProcess(Sandbox& sandbox, std::vector<std::string> args) {
    std::vector<std::string> argvText{DavezuzBinary().string(), "serve"};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (const auto& [k, v] : sandbox.Env()) envText.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
      throw std::system_error(errno, std::generic_category(), "pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~ServeProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  // Waits until standard output holds `text`; false when the process ended or time ran out first.
  bool WaitForOutput(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !Pump(std::chrono::milliseconds(100)))
        return out.find(text) != std::string::npos;
    }
    return true;
  }
  // Waits until the banner is complete and the server accepts connections on 127.0.0.1:`port`
  // (the banner comes before the server starts listening).
  bool WaitUntilServing(int port) {
    if (!WaitForOutput("Press Ctrl+C to stop.\n")) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Connection(port).Connected()) {
      if (std::chrono::steady_clock::now() > deadline || !Pump(std::chrono::milliseconds(50))) return false;
    }
    return true;
  }
  // Sends a signal to the process while it runs (never once it was waited for: kill(-1) would reach
  // every process of the user).
  void Signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
  }
  // Waits for the process to end and gives its exit status (128 + signal when a signal ended it);
  // -1 when it did not end in time (it is then killed).
  int Wait(std::chrono::seconds timeout = std::chrono::seconds(20)) {
    // Once waited for, the process is gone; waitpid(-1) would reap another child.
    if (pid_ <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline && Pump(std::chrono::milliseconds(100))) {
    }
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  // Everything read from standard output and standard error so far.
  std::string out, err;

 private:
  // Reads what is available within `wait`; false once both pipes are closed.
  bool Pump(std::chrono::milliseconds wait) {
    pollfd fds[2] = {{outOpen_ ? out_ : -1, POLLIN, 0}, {errOpen_ ? err_ : -1, POLLIN, 0}};
    if (!outOpen_ && !errOpen_) return false;
    ::poll(fds, 2, static_cast<int>(wait.count()));
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0)
        (i == 0 ? out : err).append(buf, static_cast<std::size_t>(n));
      else
        (i == 0 ? outOpen_ : errOpen_) = false;
    }
    return outOpen_ || errOpen_;
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  bool outOpen_ = true, errOpen_ = true;
};

// A sandbox whose temporary folder (TMPDIR) is its own, so tests can see serve's folder in it.
class ServeSandbox : public Sandbox {
 public:
  ServeSandbox() {
    std::filesystem::create_directories(Tmp());
    Env()["TMPDIR"] = Tmp().string();
  }
  std::filesystem::path Tmp() const { return Home() / "tmp"; }
  // The folders serve created in the temporary folder.
  std::vector<std::filesystem::path> OfficeDirs() const {
    std::vector<std::filesystem::path> dirs;
    for (const auto& e : std::filesystem::directory_iterator(Tmp()))
      if (e.path().filename().string().starts_with("webdav-office-")) dirs.push_back(e.path());
    return dirs;
  }
};

// Runs the curl program with `args` (no proxy, silent, errors shown).
inline RunResult Curl(Sandbox& s, std::vector<std::string> args) {
  args.insert(args.begin(), {"-sS", "--noproxy", "*", "--max-time", "20"});
  return RunProcess("/usr/bin/curl", args, s.Env());
}

// The status code of a curl run with "-w %{http_code}" as its last output.
inline std::string StatusOf(const RunResult& r) { return r.out.size() >= 3 ? r.out.substr(r.out.size() - 3) : r.out; }

// The certificate the server at `port` presents, as PEM.
inline std::string ServedCertificate(Sandbox& s, int port) {
  const RunResult r = RunProcess(
      "/usr/bin/openssl", {"s_client", "-connect", "127.0.0.1:" + std::to_string(port), "-servername", "localhost"},
      s.Env(), "Q\n");
  const auto begin = r.out.find("-----BEGIN CERTIFICATE-----");
  const auto end = r.out.find("-----END CERTIFICATE-----");
  if (begin == std::string::npos || end == std::string::npos) return "";
  return r.out.substr(begin, end + 26 - begin);
}

}  // namespace dz::e2e
