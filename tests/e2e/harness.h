#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dz::e2e {

// What one run of a program produced.
struct RunResult {
  std::string out;
  std::string err;
  int status = -1;
};

// Runs `program` with `args` and exactly the environment `env`, feeding `input` on standard
// input; captures standard output, standard error and the exit status (128 + signal number
// when a signal ended it). A run that outlives `timeoutSeconds` is killed.
RunResult RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, const std::string& input = "",
                     int timeoutSeconds = 60);

// A fresh temporary HOME and XDG_CONFIG_HOME for running the built davezuz; removed afterwards.
class Sandbox {
 public:
  // Creates the temporary folders.
  Sandbox();
  // Removes the temporary folders and everything in them.
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Runs the built davezuz with `args` in this sandbox.
  RunResult Run(const std::vector<std::string>& args, const std::string& input = "") const;

  // The environment the runs get: PATH, HOME and XDG_CONFIG_HOME (and LANG=C.UTF-8).
  std::map<std::string, std::string>& Env() { return env_; }
  // The temporary HOME.
  const std::filesystem::path& Home() const { return home_; }
  // The program's configuration folder ("orvu" in XDG_CONFIG_HOME).
  std::filesystem::path ConfigDir() const { return xdg_ / "orvu"; }
  // The configuration file.
  std::filesystem::path ConfigFile() const { return ConfigDir() / "config.yaml"; }
  // The configuration file's content, or nothing when it does not exist.
  std::optional<std::string> ReadConfigFile() const;

 private:
  std::filesystem::path root_;
  std::filesystem::path home_;
  std::filesystem::path xdg_;
  std::map<std::string, std::string> env_;
};

// Whether `text` is one random (version 4) UUID in lower-case hexadecimal and a line break.
bool IsUuidLine(std::string_view text);

// The path of the built davezuz under test.
std::filesystem::path DavezuzBinary();

// The permission bits of a file or folder (for example 0600).
unsigned PermissionBits(const std::filesystem::path& path);

}  // namespace dz::e2e
