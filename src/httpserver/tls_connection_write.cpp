/*
 * Compiles the writing half of the TLS connection, from Refuse through Drain, and defines
 * MakeTlsConnection, which Accept calls for each socket when a TLS context is loaded.
 */
#include "httpserver/connection_write.h"
#include "httpserver/tls_connection.h"

namespace dz::httpserver::detail {

template void TlsConnection::Refuse(int, std::string_view);
template void TlsConnection::Decline(HttpResponse);
template void TlsConnection::DropRequest();
template void TlsConnection::Write(HttpResponse, Reply);
template void TlsConnection::Finish();
template void TlsConnection::Drain();

std::shared_ptr<Connection> MakeTlsConnection(std::shared_ptr<Shared> shared, std::string remote, tcp::socket socket,
                                              asio::ssl::context& tls) {
  // The server's TLS context is passed by reference; Impl declares it first so that it outlives
  // the queued connections.
  return std::make_shared<TlsConnection>(std::move(shared), std::move(remote), std::move(socket), tls);
}

}  // namespace dz::httpserver::detail
