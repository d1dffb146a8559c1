/*
 * Compiles the reading half of the TLS connection by explicitly instantiating each reading member
 * of ConnectionOn over an SSL stream, from Begin through Dispatch; the writing members are
 * instantiated in tls_connection_write.cpp.
 */
#include "httpserver/connection_read.h"
#include "httpserver/tls_connection.h"

namespace dz::httpserver::detail {

template void TlsConnection::Begin();
template void TlsConnection::ReadNext();
template void TlsConnection::OnHeader(error_code);
template std::optional<HttpResponse> TlsConnection::Screen();
template HttpRequest TlsConnection::Head() const;
template Reply TlsConnection::ReplyFor() const;
template void TlsConnection::ReadBody();
template void TlsConnection::AwaitBodyDeadline();
template void TlsConnection::OnBodyDeadline(error_code);
template void TlsConnection::EndBody();
template void TlsConnection::ReadBodyPiece();
template void TlsConnection::OnBodyPiece(error_code);
template void TlsConnection::Dispatch();

}  // namespace dz::httpserver::detail
