#include "webdav/bridge.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "client/config.h"
#include "client/resource_handlers.h"
#include "core/fmt.h"
#include "recordio/table_owner.h"
#include "webdav/file_system.h"
#include "webdav/freed_memory.h"
#include "webdav/gateway_for.h"
#include "webdav/handler.h"
#include "webdav/lock_manager.h"

namespace dz::webdav {

namespace {

// The language the records of a save are validated in: the configured one at the time of the save.
std::string ValidationLanguage() { return client::GetClientContext().Language; }

// Adds the gateway of the base name `base` over the resource handler of record type T, with the
// resource word and group of the file table, and the columns of its tables to `owners`.
template <class T>
void AddGateway(ResourceGateways& gateways, recordio::TableOwners& owners, const std::string& base) {
  for (const auto& [name, config] : VirtualFileConfigs()) {
    if (name != base) continue;
    gateways[base] = std::make_shared<GatewayFor<T, client::ClientHandler<T>>>(base, ValidationLanguage, config.Entity,
                                                                               config.Group, config.Entity);
  }
  owners.Add(base, recordio::TypeInfoOf<T>());
}

// Refuses, with ErrConflict, a CSV or XLSX table saved as a file of `base` that holds another
// resource's columns or none of its own (see TableOwners::Foreign); the message names the resource
// whose columns it holds, if any.
core::Status RefuseForeignTable(const recordio::TableOwners& owners, std::string_view base, std::string_view format,
                                std::string_view bytes) {
  const auto foreign = owners.Foreign(base, format, bytes);
  if (!foreign) return {};
  if (foreign->Owner.empty()) {
    return core::Fail(AsConflict(core::Errorf("the saved table holds no column of %s besides the identifier", base)));
  }
  return core::Fail(
      AsConflict(core::Errorf("the saved table holds the columns of %s, not of %s", foreign->Owner, base)));
}

// The locks of the bridge. Locks on the table files never count against the limit of locks on
// other names, so that no number of locks on temporary names keeps a table file from being locked
// for a save; each name holds only a few locks. A lock lasts at most ten minutes unless its holder
// refreshes it, as office applications do while a document is open, so that the lock of a
// client that went away keeps others from saving for a short while only.
LockManagerOptions BridgeLocks() {
  LockManagerOptions locks;
  locks.MaxTimeout = std::chrono::minutes(10);
  locks.Reserved = [](std::string_view path) { return IsTableFileName(path); };
  return locks;
}

}  // namespace

Bridge MakeBridge(bool readOnly) {
  // serve runs long and its request threads free large exports: memory goes back as it ages.
  ReturnFreedMemoryOverTime();
  ResourceGateways gateways;
  auto owners = std::make_shared<recordio::TableOwners>();
  AddGateway<model::dto::Account>(gateways, *owners, "accounts");
  AddGateway<model::dto::Partner>(gateways, *owners, "partners");
  AddGateway<model::dto::Client>(gateways, *owners, "clients");
  AddGateway<model::dto::Task>(gateways, *owners, "tasks");

  VirtualFSOptions files;
  files.ReadOnly = readOnly;
  // A table of another resource saved under a resource's name is refused before it is imported.
  files.CheckSave = [owners](std::string_view base, std::string_view format, std::string_view bytes) {
    return RefuseForeignTable(*owners, base, format, bytes);
  };
  HandlerOptions handling;
  handling.Prefix = "/";
  handling.MaxBodyBytes = files.MaxFileBytes;
  const std::size_t maxBody = files.MaxFileBytes;

  auto locks = std::make_shared<LockManager>(BridgeLocks());
  files.LockHolders = [locks = std::weak_ptr<LockManager>(locks)](std::string_view name) {
    std::vector<ClientIdentity> holders;
    if (auto manager = locks.lock()) {
      for (const ActiveLock& lock : manager->Covering("/" + std::string(name))) holders.push_back(lock.Details.Holder);
    }
    return holders;
  };
  std::shared_ptr<VirtualFS> fs = NewVirtualFS(std::move(gateways), std::move(files));
  auto handler = std::make_shared<const Handler>(fs, std::move(locks), handling);
  return Bridge{[handler](const Request& request) { return handler->Serve(request); }, std::move(fs), maxBody};
}

}  // namespace dz::webdav
