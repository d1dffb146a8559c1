#include "httpserver/connection_read.h"
#include "httpserver/tls_connection.h"

namespace dz::httpserver::detail {

template void TlsConnection::Begin();
template void TlsConnection::ReadNext();
template void TlsConnection::OnHeader(error_code);
template void TlsConnection::ReadBody();
template void TlsConnection::Dispatch();

}  // namespace dz::httpserver::detail
