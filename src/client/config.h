#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "client/private_file.h"
#include "core/error.h"
#include "core/i18n.h"

namespace dz::client {

// The server of a fresh installation: the platform's production server.
inline constexpr std::string_view kDefaultServerUrl = "https://app.orvu.de";

// A key store over one YAML file. Keys are dotted paths (a dot is one level of nesting),
// matched without regard to case and written in lower case. Reading a key gives its set
// value, else its value from the file, else its default, else the empty text.
class ConfigStore {
 public:
  // A store whose file is "config.yaml" in `dir`; nothing is read yet.
  explicit ConfigStore(std::filesystem::path dir);

  // Sets the value a key has when neither a set value nor the file gives one.
  void SetDefault(std::string_view key, std::string value);
  // Sets a key's value for this run (WriteConfigFile makes it last).
  void Set(std::string_view key, std::string value);
  // The key's value as text (empty when it has none or holds a mapping or list).
  std::string Get(std::string_view key) const;

  // Reads the file; a missing file leaves the store without file values. A file that cannot
  // be read or used contributes nothing either, and a warning says so.
  void ReadConfigFile();
  // Writes the file under the folder's lock: reads it afresh, lays the values this run set over
  // it (and the defaults under it) and replaces it through a temporary file (folder 0700, file
  // 0600); a symbolic link in the file's place stays, and its target is replaced. A file that
  // does not parse is kept aside first. A file that cannot be read (its permissions) is refused
  // and left as it is, and so are anything but a regular file in its place, a folder made
  // read-only and settings the reader would not read back as they are.
  core::Status WriteConfigFile();
  // Whether WriteConfigFile could write the file now (folder, lock, file, room for a temporary
  // file), without writing it: for a step that cannot be undone before its result is stored.
  core::Status CheckWritable();
  // Every key with a value (defaults, file values and unknown file keys included), nested.
  nlohmann::json AllSettings() const;

  // The configuration folder.
  const std::filesystem::path& Dir() const { return dir_; }
  // The configuration file's path.
  std::filesystem::path ConfigFileUsed() const { return dir_ / "config.yaml"; }

 private:
  // The settings in the file as it is now.
  struct FileSettings {
    // No file; a file that was read; one that cannot be read; one that does not parse;
    // something else than a regular file in its place.
    enum class State { Missing, Sound, Unreadable, Corrupt, Foreign };
    State state = State::Missing;
    nlohmann::json tree = nlohmann::json::object();
    // Why the file cannot be used.
    std::string problem;
  };

  FileSettings ReadFileSettings() const;
  // Under the lock taken in `lock`: the file to replace, with the settings it holds now in
  // `current`; fails when the file must not be replaced.
  core::Result<std::filesystem::path> PrepareWrite(std::optional<FolderLock>& lock, FileSettings& current);

  std::filesystem::path dir_;
  nlohmann::json defaults_ = nlohmann::json::object();
  nlohmann::json file_ = nlohmann::json::object();
  nlohmann::json set_ = nlohmann::json::object();
};

// The bundle of client data that requests and validation carry.
struct ClientContext : core::i18n::LanguageContext {
  // The device identifier.
  std::string DeviceID;
  // The device name.
  std::string DeviceName;
  // The session identifier of the current server context.
  std::string SessionID;

  // The embedded language context.
  const core::i18n::LanguageContext& GetLanguageContext() const { return *this; }
  // Translates `key` in this context's language, formats it with `args` and writes it on
  // standard output without a line end.
  template <class... A>
  void Printf(std::string_view key, const A&... args) const {
    WriteOut(T(key, args...));
  }

 private:
  static void WriteOut(std::string_view text);
};

// The user's configuration folder as the operating system reports it ($XDG_CONFIG_HOME, else
// $HOME/.config), or the reason there is none.
core::Result<std::filesystem::path> UserConfigDir();

// Start-up: finds the configuration folder ("orvu" in the user's configuration folder), reads
// the file, lets its language replace the current one and sets the device and server
// defaults. Fails only when there is no user configuration folder.
core::Status InitConfig();
// The same start-up over an explicit configuration folder.
void InitConfigIn(const std::filesystem::path& configDir);
// The process-wide store (valid after InitConfig or InitConfigIn).
ConfigStore& Config();

// The current context's name (the key "context").
std::string GetContext();
// The full key of a per-context key: "contexts.<current context>.<key>".
std::string GetKeyName(std::string_view key);

// Makes the context of `url` (named hash4(url)) current, stores the URL in it and writes the
// file. The setters give the write's error; the value holds for this run even then.
core::Status SetServerUrl(std::string_view url);
// The current context's server URL.
std::string GetServerUrl();
// The current server's name in the identifier cache files: the host of its URL without brackets,
// followed by "_" and the port when the URL gives one ("127.0.0.1_8080"); empty without a host.
std::string GetServerCacheName();

// The registration identifier of the current context.
std::string GetRegistrationId();
// Stores the registration identifier of the current context and writes the file.
core::Status SetRegistrationId(std::string_view value);
// The account name of the current context.
std::string GetAccountName();
// Stores the account name of the current context and writes the file.
core::Status SetAccountName(std::string_view value);
// The account's full name of the current context.
std::string GetAccountFullName();
// Stores the account's full name of the current context and writes the file.
core::Status SetAccountFullName(std::string_view value);
// The token of the current context (never set by this program).
std::string GetToken();
// The device's public key (standard Base64) of the current context.
std::string GetPublicKey();
// Stores the device's public key of the current context and writes the file.
core::Status SetPublicKey(std::string_view value);
// The device's private key (standard Base64) of the current context.
std::string GetPrivateKey();
// Stores the device's private key of the current context and writes the file.
core::Status SetPrivateKey(std::string_view value);
// The session identifier (bearer token) of the current context.
std::string GetSessionId();
// Stores the session identifier of the current context and writes the file.
core::Status SetSessionId(std::string_view value);
// Empties the session identifier of the current context (the key stays) and writes the file.
core::Status DeleteSessionId();
// Stores several keys of the current context (key as written in code, value) and writes the
// file once, so that they land together or not at all.
core::Status SetContextKeys(std::initializer_list<std::pair<std::string_view, std::string_view>> values);

// The device identifier.
std::string GetDeviceID();
// The device name (the host name by default).
std::string GetDeviceName();

// The configured language, else the current language.
std::string GetLanguage();
// Makes a supported language current and stores it; an unsupported one changes nothing.
core::Status SetLanguage(std::string_view code);

// Every setting with a value, nested (defaults included).
nlohmann::json AllSettings();
// The configuration file's path.
std::filesystem::path ConfigFileUsed();
// Writes all settings to the configuration file.
core::Status WriteConfigFile();
// Whether the configuration file could be written now (see ConfigStore::CheckWritable).
core::Status CheckConfigWritable();

// Removes the configuration folder, reports it on standard error and ends the process with status 0;
// when the folder cannot be removed entirely, says so and ends with status 1.
[[noreturn]] void Reset();

// A new client context from the configured device data, session and language.
ClientContext GetClientContext();

// A random four-character device identifier (lower-case letters and digits).
std::string generateID();
// The four-letter context name of a server URL: base-26 letters of the first three SHA-256 bytes.
std::string hash4(std::string_view text);

}  // namespace dz::client
