#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webdav/http_types.h"

namespace dz::webdav {

// A user name and password taken from a Basic authorization header.
struct BasicCredentials {
  // The part before the first ":".
  std::string User;
  // Everything after the first ":" (it may hold further colons).
  std::string Password;
};

// The credentials of an "Authorization" header text that begins with exactly "Basic " and whose
// rest is padded standard Base64 of a text holding a ":"; nothing otherwise.
std::optional<BasicCredentials> parseBasicAuth(std::string_view header);

// Whether `method` changes files and is therefore refused in read-only mode (exact spelling).
bool IsWritingMethod(std::string_view method);

// The host name of a "Host" header value: the port removed, an IPv6 address without its brackets,
// one trailing dot dropped, in small letters; nothing when the value is no host and port.
std::optional<std::string> HostOfHeader(std::string_view value);

// Who may reach the file bridge and what they may do.
struct AccessRules {
  // The required user name; empty means no authentication at all.
  std::string User;
  // The required password (compared only when User is set).
  std::string Password;
  // Refuse every writing method with 403.
  bool ReadOnly = false;
  // Host names that requests may name without a user, besides localhost, 127.0.0.1 and ::1.
  std::vector<std::string> ExtraHosts = {};
};

// The check that the server runs on each request's header, before any of its body is read: without
// a user, 403 to a request whose "Host" header names another host than the local ones (so that a
// web page cannot reach the bridge through a name of its own that resolves to this machine); 401
// (with a Basic "WebDAV" challenge) to requests without the right credentials; 403 "read-only" to
// writing methods in read-only mode; nothing for every other request. Credentials are compared in
// constant time.
HeaderCheck MakeAccessFilter(AccessRules rules);

}  // namespace dz::webdav
