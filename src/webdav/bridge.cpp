#include "webdav/bridge.h"

#include <string>

#include "client/config.h"
#include "client/resource_handlers.h"
#include "webdav/freed_memory.h"
#include "webdav/gateway_for.h"
#include "webdav/handler.h"
#include "webdav/lock_manager.h"

namespace dz::webdav {

namespace {

// The language the records of a save are validated in: the configured one at the time of the save.
std::string ValidationLanguage() { return client::GetClientContext().Language; }

// Adds the gateway of the base name `base` over the resource handler of record type T, with the
// resource word and group of the file table.
template <class T>
void AddGateway(ResourceGateways& gateways, const std::string& base) {
  for (const auto& [name, config] : VirtualFileConfigs()) {
    if (name != base) continue;
    gateways[base] = std::make_shared<GatewayFor<T, client::ClientHandler<T>>>(base, ValidationLanguage, config.Entity,
                                                                               config.Group, config.Entity);
  }
}

}  // namespace

Bridge MakeBridge(bool readOnly) {
  // serve runs long and its request threads free large exports: memory goes back as it ages.
  ReturnFreedMemoryOverTime();
  ResourceGateways gateways;
  AddGateway<model::dto::Account>(gateways, "accounts");
  AddGateway<model::dto::Partner>(gateways, "partners");
  AddGateway<model::dto::Client>(gateways, "clients");
  AddGateway<model::dto::Task>(gateways, "tasks");

  VirtualFSOptions files;
  files.ReadOnly = readOnly;
  HandlerOptions handling;
  handling.Prefix = "/";
  handling.MaxBodyBytes = files.MaxFileBytes;
  const std::size_t maxBody = files.MaxFileBytes;

  std::shared_ptr<VirtualFS> fs = NewVirtualFS(std::move(gateways), std::move(files));
  auto handler = std::make_shared<const Handler>(fs, std::make_shared<LockManager>(), handling);
  return Bridge{[handler](const Request& request) { return handler->Serve(request); }, std::move(fs), maxBody};
}

}  // namespace dz::webdav
