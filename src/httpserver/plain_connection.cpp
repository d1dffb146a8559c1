/*
 * Instantiates the whole connection template, both reading and writing halves, for plain TCP, and
 * builds the non-TLS connections that Accept creates.
 */
#include "httpserver/connection_read.h"
#include "httpserver/connection_write.h"

namespace dz::httpserver::detail {

template class ConnectionOn<beast::tcp_stream>;

std::shared_ptr<Connection> MakePlainConnection(std::shared_ptr<Shared> shared, std::string remote,
                                                tcp::socket socket) {
  return std::make_shared<ConnectionOn<beast::tcp_stream>>(std::move(shared), std::move(remote), std::move(socket));
}

}  // namespace dz::httpserver::detail
