#pragma once

// Pieces the handler's source files share; not for use outside the handler.

#include <string>
#include <string_view>

#include "webdav/file_system.h"
#include "webdav/http_types.h"

namespace dz::webdav::detail {

// A response with a short plain-text body (the reason phrase when `text` is empty).
Response PlainResponse(int status, std::string_view text = {});
// A response with an XML body.
Response XmlResponse(int status, std::string body);
// The answer to a file-system error; a conflict (refused content) carries its text.
Response ErrorResponse(const core::Error& err);
// The answer to an XML request body that cannot be taken: 413 when it asks for more than is
// allowed (ErrTooLarge), 400 otherwise; the body is the reason.
Response BodyRefusal(const core::Error& err);
// The client a request comes from: the host of its address and its User-Agent.
ClientIdentity ClientOf(const Request& req);
// The answer when the file system refuses to make a resource of the requested name although its
// folder exists (a name that the folder has no place for).
Response NotCreatable();

}  // namespace dz::webdav::detail
