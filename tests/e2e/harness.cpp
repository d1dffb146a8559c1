/*
 * Runs a program as a child process with a chosen environment and input, and captures its output
 * and exit status. It also provides a Sandbox that gives each test private home and configuration
 * folders. RunProcess builds the argument and environment arrays, sets up three pipes and forks.
 * Pump then moves data through the pipes until both output pipes close or the deadline passes,
 * after which the child is killed and reaped. Sandbox::Run passes its own environment map to
 * RunProcess, so a change made through Env() affects every later run in that sandbox.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace dz::e2e {

namespace fs = std::filesystem;

namespace {

// Makes a pipe whose ends are not inherited by other children.
std::array<int, 2> MakePipe() {
  std::array<int, 2> fds{};
  // With O_CLOEXEC, a child started at the same time from another thread does not keep these ends
  // open. Otherwise this run's output pipes might never report their end.
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  return fds;
}

// Turns a wait status into an exit status (128 + signal for a killed process).
int ExitStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  // For example, a process killed by SIGKILL (signal 9) gives 137.
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

// Moves data between the child's pipes until both output pipes are closed or time runs out.
// Gives false when time ran out.
bool Pump(int inFd, int outFd, int errFd, const std::string& input, RunResult& result, int timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  std::size_t written = 0;
  // With no input, standard input is closed at once, so the child reads end of file instead of
  // waiting.
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  while (outFd >= 0 || errFd >= 0) {
    // poll skips entries with a negative descriptor, so pipes that are already closed stay in the
    // array without being watched.
    std::array<pollfd, 3> fds{pollfd{outFd, POLLIN, 0}, pollfd{errFd, POLLIN, 0}, pollfd{inFd, POLLOUT, 0}};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The remaining time is worked out again each round, so repeated wakeups cannot stretch the
    // total past the deadline.
    if (left.count() <= 0) return false;
    if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    std::array<char, 65536> buf{};
    for (auto [fd, target] : {std::pair{&outFd, &result.out}, std::pair{&errFd, &result.err}}) {
      const auto& p = fd == &outFd ? fds[0] : fds[1];
      // POLLHUP and POLLERR also lead to a read; that read returns 0 or an error, which closes the
      // descriptor.
      if (*fd < 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t n = ::read(*fd, buf.data(), buf.size());
      if (n > 0) {
        target->append(buf.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(*fd);
        *fd = -1;
      }
    }
    if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(inFd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // Partial writes move the offset forward. A write error, such as the child having closed its
      // input, just closes our end.
      if (n < 0 || written == input.size()) {
        ::close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) ::close(inFd);
  return true;
}

}  // namespace

RunResult RunProcess(const fs::path& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, const std::string& input, int timeoutSeconds) {
  // Both arrays are built before fork, so the child only has to call dup2, execve and _exit.
  std::vector<std::string> argvText{program.string()};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  // Only these entries reach the child; nothing from the test runner's environment is inherited.
  for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  const auto in = MakePipe();
  const auto out = MakePipe();
  const auto err = MakePipe();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // A closed standard input must not end the test runner.
  ::signal(SIGPIPE, SIG_IGN);

  RunResult result;
  if (!Pump(in[1], out[0], err[0], input, result, timeoutSeconds)) {
    ::kill(pid, SIGKILL);
    result.err += "\n[harness: killed after timeout]\n";
  }
  int waitStatus = 0;
  while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  result.status = ExitStatus(waitStatus);
  return result;
}

Sandbox::Sandbox() {
  // mkdtemp replaces the XXXXXX in place, giving each sandbox its own folder even when tests run
  // in parallel.
  std::string pattern = (fs::temp_directory_path() / "davezuz-e2e-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  root_ = pattern;
  home_ = root_ / "home";
  xdg_ = root_ / "xdg-config";
  fs::create_directories(home_);
  fs::create_directories(xdg_);
  const char* path = std::getenv("PATH");
  // PATH falls back to a fixed list when the runner's environment has none. LANG makes the child's
  // language handling predictable.
  env_ = {{"PATH", path != nullptr ? path : "/usr/bin:/bin"},
          {"HOME", home_.string()},
          {"XDG_CONFIG_HOME", xdg_.string()},
          {"LANG", "C.UTF-8"}};
}

Sandbox::~Sandbox() {
  std::error_code ec;
  // Gives the owner full rights again before deleting, in case a test narrowed them. The
  // error_code forms keep the destructor from throwing.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

RunResult Sandbox::Run(const std::vector<std::string>& args, const std::string& input) const {
  return RunProcess(DavezuzBinary(), args, env_, input);
}

std::optional<std::string> Sandbox::ReadConfigFile() const {
  // Binary mode returns the file byte for byte, including bytes that are not valid UTF-8.
  std::ifstream in(ConfigFile(), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path DavezuzBinary() { return DZ_BINARY; }

unsigned PermissionBits(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  // Keeps the permission and special bits and drops the file type. A path that cannot be read
  // gives 0.
  return st.st_mode & 07777;
}

bool IsUuidLine(std::string_view text) {
  // x stands for any lower-case hex digit and v for one of 8, 9, a or b; every other character,
  // including the version digit 4, must match exactly.
  constexpr std::string_view kShape = "xxxxxxxx-xxxx-4xxx-vxxx-xxxxxxxxxxxx\n";
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const char c = text[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    switch (kShape[i]) {
      case 'x':
        if (!hex) return false;
        break;
      case 'v':
        if (std::string_view("89ab").find(c) == std::string_view::npos) return false;
        break;
      default:
        if (c != kShape[i]) return false;
        break;
    }
  }
  return true;
}

}  // namespace dz::e2e
