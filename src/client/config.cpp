/*
 * Keeps the client's settings in three layers of JSON trees, addressed by lower-cased dotted keys:
 * values set in this run over the YAML file over built-in defaults. InitConfig or InitConfigIn
 * creates the single process-wide store, fills the defaults and reads the file; Config() hands
 * that store to every getter and setter, and per-context keys are placed under
 * "contexts.<context>." of the current context. Each write locks the folder, reads the file
 * afresh, merges defaults, file and this run's values and replaces the file, so values stored by
 * another process since start-up survive. Reset deletes the whole folder under the same lock.
 */
#include "client/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <system_error>

#include "client/config_yaml.h"
#include "client/private_file.h"
#include "core/console.h"
#include "core/crypto.h"
#include "core/fmt.h"
#include "core/log.h"
#include "core/output.h"
#include "core/process_exit.h"
#include "core/unicode.h"
#include "core/url.h"

namespace dz::client {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The path parts of a dotted key, lower-cased as the file's keys are.
std::vector<std::string> KeyPath(std::string_view key) {
  // Splits on every dot and keeps empty parts: "Device..ID" gives "device", "" and "id", and a key
  // without a dot is a path of one part.
  std::vector<std::string> parts;
  const std::string lowered = core::ToLowerKeepingBytes(key);
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = lowered.find('.', start);
    // When no dot remains, npos minus start is still larger than what is left, so substr takes the
    // rest of the key.
    parts.push_back(lowered.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

// The value at a key path, or nullptr when the tree has none there.
const json* Find(const json& tree, const std::vector<std::string>& path) {
  const json* node = &tree;
  for (const auto& part : path) {
    // A scalar on the way ends the lookup: when "device" holds text, "device.id" finds nothing.
    if (!node->is_object()) return nullptr;
    const auto it = node->find(part);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  return node;
}

// Stores a value at a key path, turning whatever stands in the way into mappings.
void Store(json& tree, const std::vector<std::string>& path, std::string value) {
  json* node = &tree;
  for (const auto& part : path) {
    // A scalar or array met on the way is discarded: storing "device.id" where "device" holds text
    // replaces that text with a mapping.
    if (!node->is_object()) *node = json::object();
    node = &(*node)[part];
  }
  *node = std::move(value);
}

// Lays `top` over `base`: mappings merge key by key, anything else in `top` replaces.
void Overlay(json& base, const json& top) {
  // Where either side is not a mapping the top value wins whole, so text or an array in top
  // replaces a mapping below it; merging goes deeper only between two mappings.
  if (!base.is_object() || !top.is_object()) {
    base = top;
    return;
  }
  for (const auto& [key, value] : top.items()) {
    if (base.contains(key)) {
      Overlay(base[key], value);
    } else {
      base[key] = value;
    }
  }
}

// The text of a stored value as Get reports it.
std::string Text(const json& v) {
  // Numbers come back in their JSON form, e.g. 8080 as "8080"; null, arrays and mappings read as
  // empty text, the same as a missing key.
  switch (v.type()) {
    case json::value_t::string:
      return v.get<std::string>();
    case json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return v.dump();
    default:
      return "";
  }
}

// The current time in UTC as a compact text for file names (20250131T235959Z).
std::string FileTimestamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  // gmtime_r fills the local struct, so calls from several threads share no buffer.
  gmtime_r(&now, &utc);
  std::array<char, 32> buf{};
  std::strftime(buf.data(), buf.size(), "%Y%m%dT%H%M%SZ", &utc);
  return buf.data();
}

// The one store of the process: InitConfigIn replaces it, and Config() creates an empty one on
// first use when nothing did.
std::unique_ptr<ConfigStore>& StoreSlot() {
  static std::unique_ptr<ConfigStore> store;
  return store;
}

// Sets a per-context key of the current context and writes the file.
core::Status SetContextKey(std::string_view key, std::string_view value) { return SetContextKeys({{key, value}}); }

}  // namespace

ConfigStore::ConfigStore(fs::path dir) : dir_(std::move(dir)) {}

void ConfigStore::SetDefault(std::string_view key, std::string value) {
  Store(defaults_, KeyPath(key), std::move(value));
}

void ConfigStore::Set(std::string_view key, std::string value) { Store(set_, KeyPath(key), std::move(value)); }

std::string ConfigStore::Get(std::string_view key) const {
  const auto path = KeyPath(key);
  // The first layer holding the key wins: this run's values, then the file as last read, then the
  // defaults.
  for (const json* layer : {&set_, &file_, &defaults_}) {
    if (const json* v = Find(*layer, path)) return Text(*v);
  }
  return "";
}

void ConfigStore::ReadConfigFile() {
  FileSettings found = ReadFileSettings();
  // file_ takes the tree in every state, but only a Sound file fills it from the file; the other
  // states leave it as ReadFileSettings initialised it.
  file_ = std::move(found.tree);
  // A file that cannot be used is not silently taken for a fresh installation.
  switch (found.state) {
    case FileSettings::State::Missing:
    case FileSettings::State::Sound:
      return;
    case FileSettings::State::Unreadable:
      core::log::Warnf("cannot read %s: %s; the defaults apply", ConfigFileUsed().string(), found.problem);
      return;
    case FileSettings::State::Corrupt:
    case FileSettings::State::Foreign:
      core::log::Warnf("configuration file %s cannot be used (%s); the defaults apply", ConfigFileUsed().string(),
                       found.problem);
      return;
  }
}

ConfigStore::FileSettings ConfigStore::ReadFileSettings() const {
  FileSettings out;
  // ReadRegularFile is given kMaxConfigYamlBytes as its limit; a path that is not a regular file
  // is reported as Foreign and not parsed.
  FileContent content = ReadRegularFile(ConfigFileUsed(), kMaxConfigYamlBytes);
  switch (content.state) {
    case FileContent::State::Missing:
      return out;
    case FileContent::State::NotRegular:
      out.state = FileSettings::State::Foreign;
      break;
    case FileContent::State::Unreadable:
      out.state = FileSettings::State::Unreadable;
      break;
    case FileContent::State::Read: {
      auto tree = ParseConfigYaml(content.bytes);
      if (!tree) {
        out.state = FileSettings::State::Corrupt;
        out.problem = tree.error().Text();
        return out;
      }
      out.state = FileSettings::State::Sound;
      out.tree = std::move(*tree);
      return out;
    }
  }
  // Only the Foreign and Unreadable cases reach here, carrying the reader's problem text; Missing
  // returns at once and a parse error carries its own text.
  out.problem = std::move(content.problem);
  return out;
}

namespace {

// Renames a file that does not parse to "<name>.corrupt-<time>" beside it (0600).
core::Status KeepCorruptFile(const fs::path& file) {
  std::error_code ec;
  // A counter is added only while the name is taken, e.g. "<name>.corrupt-20250131T235959Z-1" for
  // a second corrupt file kept within the same second.
  fs::path kept = file.string() + ".corrupt-" + FileTimestamp();
  for (int n = 1; fs::exists(kept, ec); ++n)
    kept = file.string() + ".corrupt-" + FileTimestamp() + "-" + std::to_string(n);
  // When the rename fails, errno gives the reason and the write is abandoned, so the corrupt file
  // stays in place unchanged.
  if (::rename(file.c_str(), kept.c_str()) != 0) {
    return core::Fail(core::Errorf("keeping unreadable configuration file %s: %s", file.string(),
                                   std::generic_category().message(errno)));
  }
  ::chmod(kept.c_str(), 0600);
  core::log::Warnf("configuration file %s could not be read; kept as %s", file.string(), kept.string());
  return {};
}

}  // namespace

core::Result<fs::path> ConfigStore::PrepareWrite(std::optional<FolderLock>& lock, FileSettings& current) {
  const fs::path file = ConfigFileUsed();
  // The lock is handed back through `lock` so that it stays held while the caller writes; it ends
  // when the caller's optional goes out of scope.
  if (auto st = LockPrivateDir(dir_, lock); !st) {
    return core::Fail(core::Errorf("configuration file %s not written: %w", file.string(), st.error()));
  }
  // Temporary files left beside the target are cleared by RemoveLeftoverTemporaryFiles before the
  // file is read again.
  const fs::path target = WriteThroughTarget(file);
  RemoveLeftoverTemporaryFiles(target);
  // Under the folder's lock the file is read afresh, so that what other processes stored since
  // this one started stays, and only what this run set replaces it.
  current = ReadFileSettings();
  // Missing, Sound and Corrupt all return the target; what happens to a corrupt file is the
  // caller's choice.
  switch (current.state) {
    case FileSettings::State::Foreign:
      return core::Fail(
          core::Errorf("configuration file %s is %s; it is left as it is", file.string(), current.problem));
    case FileSettings::State::Unreadable:
      // It may well hold the device's keys: neither kept aside nor written over.
      return core::Fail(core::Errorf("cannot read %s: %s", file.string(), current.problem));
    default:
      return target;
  }
}

core::Status ConfigStore::WriteConfigFile() {
  std::optional<FolderLock> lock;
  FileSettings current;
  auto target = PrepareWrite(lock, current);
  if (!target) return core::Fail(target.error());
  // A corrupt file is renamed aside before the new one is written; none of its content is merged,
  // since a corrupt read carries no tree.
  if (current.state == FileSettings::State::Corrupt) {
    if (auto st = KeepCorruptFile(*target); !st) return st;
  }
  // Defaults are written into the file as well, so a randomly generated device.id becomes
  // permanent on the first write.
  json all = defaults_;
  Overlay(all, current.tree);
  Overlay(all, set_);
  auto text = EmitReadableConfigYaml(all);
  if (!text) {
    return core::Fail(core::Errorf("configuration file %s not written: %w", ConfigFileUsed().string(), text.error()));
  }
  if (auto st = ReplaceFile(*target, *text); !st) return st;
  // file_ now holds the tree read under the lock, without this run's values; those stay in set_
  // and still take precedence in Get.
  file_ = std::move(current.tree);
  return {};
}

core::Status ConfigStore::CheckWritable() {
  std::optional<FolderLock> lock;
  FileSettings current;
  auto target = PrepareWrite(lock, current);
  if (!target) return core::Fail(target.error());
  // Goes through the same lock and fresh read as a write but replaces nothing; a corrupt file is
  // neither kept aside nor rewritten here.
  if (auto st = CheckReplaceable(*target); !st) {
    return core::Fail(
        core::Errorf("configuration file %s cannot be written: %w", ConfigFileUsed().string(), st.error()));
  }
  return {};
}

json ConfigStore::AllSettings() const {
  // The same merge as a write, but over file_ as last read, without reading the file again or
  // taking the lock.
  json all = defaults_;
  Overlay(all, file_);
  Overlay(all, set_);
  return all;
}

void ClientContext::WriteOut(std::string_view text) { core::WriteStdout(text); }

core::Result<fs::path> UserConfigDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An empty $XDG_CONFIG_HOME counts as unset and falls back to $HOME/.config; a relative one is
  // an error rather than a fallback.
  if (xdg != nullptr && *xdg != '\0') {
    if (xdg[0] != '/') return core::Fail(core::NewError("path in $XDG_CONFIG_HOME is relative"));
    return fs::path(xdg);
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    return core::Fail(core::NewError("neither $XDG_CONFIG_HOME nor $HOME are defined"));
  }
  return fs::path(home) / ".config";
}

core::Status InitConfig() {
  auto base = UserConfigDir();
  if (!base) return core::Fail(base.error());
  // An unusable base returns before any store exists, so Config() later creates an empty one with
  // no defaults.
  InitConfigIn(*base / "orvu");
  return {};
}

void InitConfigIn(const fs::path& configDir) {
  StoreSlot() = std::make_unique<ConfigStore>(configDir);
  ConfigStore& store = *StoreSlot();
  // The language default must exist before the file is read, so that Get("language") gives a value
  // either way; the result then becomes the translation default.
  store.SetDefault("language", core::i18n::DefaultLanguage());
  store.ReadConfigFile();
  if (const std::string language = store.Get("language"); !language.empty()) {
    core::i18n::SetDefaultLanguage(language);
  }
  std::array<char, 256> host{};
  std::string hostname = "ctl";
  // gethostname gets one byte less than the buffer, so the zeroed last byte always ends the text
  // even when the name is cut; an error or an empty name keeps "ctl".
  if (::gethostname(host.data(), host.size() - 1) == 0 && host[0] != '\0') hostname = host.data();
  // A new random identifier is made at every start, but it only counts while neither the file nor
  // this run holds one.
  store.SetDefault("device.id", generateID());
  store.SetDefault("device.name", hostname);
  store.SetDefault("device.type", "ctl");
  // The default context is named by hash4 of the default server URL, and that URL is stored
  // beneath it.
  const std::string context = hash4(kDefaultServerUrl);
  store.SetDefault("context", context);
  store.SetDefault("contexts." + context + ".url", std::string(kDefaultServerUrl));
}

ConfigStore& Config() {
  auto& store = StoreSlot();
  // Without InitConfig the store has an empty folder path and no defaults, so every Get of a key
  // not set in this run returns empty text.
  if (!store) store = std::make_unique<ConfigStore>(fs::path());
  return *store;
}

std::string GetContext() { return Config().Get("context"); }
// E.g. with context "abcd", "auth.token" becomes "contexts.abcd.auth.token"; with no context the
// key begins "contexts..", which holds an empty path part.
std::string GetKeyName(std::string_view key) { return "contexts." + GetContext() + "." + std::string(key); }

core::Status SetServerUrl(std::string_view url) {
  // Choosing a URL also chooses its context, so each server keeps its own keys and session; the
  // same URL always gives the same context name.
  const std::string name = hash4(url);
  Config().Set("context", name);
  Config().Set("contexts." + name + ".url", std::string(url));
  return Config().WriteConfigFile();
}

std::string GetServerUrl() { return Config().Get(GetKeyName("url")); }

std::string GetServerCacheName() {
  const std::string url(core::TrimSpace(GetServerUrl()));
  if (url.empty()) return "";
  auto parsed = core::ParseUrl(url);
  if (!parsed || parsed->Hostname().empty()) {
    parsed = core::ParseUrl("https://" + url);
    if (!parsed) return "";
  }
  std::string name = parsed->Hostname();
  // Two servers on one host differ by their port, and so must their caches.
  if (!name.empty() && parsed->Authority && !parsed->Authority->Port.empty()) name += "_" + parsed->Authority->Port;
  return name;
}

std::string GetRegistrationId() { return Config().Get(GetKeyName("auth.registrationID")); }
core::Status SetRegistrationId(std::string_view value) { return SetContextKey("auth.registrationID", value); }
std::string GetAccountName() { return Config().Get(GetKeyName("auth.accountName")); }
core::Status SetAccountName(std::string_view value) { return SetContextKey("auth.accountName", value); }
std::string GetAccountFullName() { return Config().Get(GetKeyName("auth.accountFullName")); }
core::Status SetAccountFullName(std::string_view value) { return SetContextKey("auth.accountFullName", value); }
std::string GetToken() { return Config().Get(GetKeyName("auth.token")); }
std::string GetPublicKey() { return Config().Get(GetKeyName("auth.publicKey")); }
core::Status SetPublicKey(std::string_view value) { return SetContextKey("auth.publicKey", value); }
std::string GetPrivateKey() { return Config().Get(GetKeyName("auth.privateKey")); }
core::Status SetPrivateKey(std::string_view value) { return SetContextKey("auth.privateKey", value); }
std::string GetSessionId() { return Config().Get(GetKeyName("session.id")); }
core::Status SetSessionId(std::string_view value) { return SetContextKey("session.id", value); }
core::Status DeleteSessionId() { return SetContextKey("session.id", ""); }

core::Status SetContextKeys(std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  // All values are set in memory first and written once; a failed write leaves them set in this
  // process for the rest of the run.
  for (const auto& [key, value] : values) Config().Set(GetKeyName(key), std::string(value));
  return Config().WriteConfigFile();
}

std::string GetDeviceID() { return Config().Get("device.id"); }
std::string GetDeviceName() { return Config().Get("device.name"); }

std::string GetLanguage() {
  std::string language = Config().Get("language");
  // An empty stored language falls back to the translation default.
  return language.empty() ? core::i18n::DefaultLanguage() : language;
}

core::Status SetLanguage(std::string_view code) {
  // An unsupported code is ignored and reported as success; nothing is stored.
  if (!core::i18n::SetLanguageIfSupported(code)) return {};
  Config().Set("language", std::string(code));
  return Config().WriteConfigFile();
}

json AllSettings() { return Config().AllSettings(); }
fs::path ConfigFileUsed() { return Config().ConfigFileUsed(); }
core::Status WriteConfigFile() { return Config().WriteConfigFile(); }
core::Status CheckConfigWritable() { return Config().CheckWritable(); }

void Reset() {
  const fs::path dir = Config().Dir();
  std::error_code ec;
  {
    // A write under way in another process ends before the folder goes; the lock is taken on the
    // folder at the path now, not on one another reset removed meanwhile.
    const FolderLock lock(dir);
    // When the folder cannot be locked, nothing is deleted and the reset reports its failure.
    if (auto st = lock.Held(); !st) {
      core::console::ConsoleExitWithErrorf("Configuration reset failed, '%s' not deleted: %v", dir.string(),
                                           st.error());
    }
    // Errors land in ec and are checked only after the lock is released.
    fs::remove_all(dir, ec);
  }
  // The folder holds the device's private key: a reset that left it behind must not say it is gone.
  if (ec)
    core::console::ConsoleExitWithErrorf("Configuration reset failed, '%s' not deleted: %s", dir.string(),
                                         ec.message());
  core::console::Infof("Configuration reset, '%s' deleted", dir.string());
  core::Exit(0);
}

ClientContext GetClientContext() {
  // A snapshot taken at the moment of the call; later changes do not reach a context already
  // taken.
  ClientContext ctx;
  ctx.Language = GetLanguage();
  ctx.DeviceID = GetDeviceID();
  ctx.DeviceName = GetDeviceName();
  ctx.SessionID = GetSessionId();
  return ctx;
}

std::string generateID() {
  static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Four characters drawn from 36, which gives 36^4 = 1,679,616 possible identifiers.
  std::mt19937 gen(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string id;
  for (int i = 0; i < 4; ++i) id.push_back(kAlphabet[pick(gen)]);
  return id;
}

std::string hash4(std::string_view text) {
  const std::string digest = core::Sha256(text);
  auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(digest[i])); };
  // The first three digest bytes form a 24-bit number, of which four base-26 letters are kept,
  // last letter first, so only its value modulo 26^4 = 456,976 matters; e.g. d = 27 gives "aabb"
  // (27 % 26 = 1 gives 'b', then 1 gives 'b', then 'a' twice).
  unsigned d = byte(0) * 65536u + byte(1) * 256u + byte(2);
  std::string name(4, 'a');
  for (int i = 3; i >= 0; --i) {
    name[static_cast<std::size_t>(i)] = static_cast<char>('a' + d % 26);
    d /= 26;
  }
  return name;
}

}  // namespace dz::client
