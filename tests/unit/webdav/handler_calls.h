#pragma once

// Sends requests to a WebDAV handler the way a client on this machine does.

#include <string>
#include <string_view>
#include <utility>

#include "webdav/handler.h"

namespace dz::webdav::testing_support {

// Header fields of a request, in the form the request type holds them.
using Headers = decltype(Request{}.Headers);

// A part of a test fixture that sends requests to the handler that CalledHandler() gives.
class HandlerCalls {
 protected:
  virtual ~HandlerCalls() = default;

  // The handler that Call sends requests to.
  virtual const Handler& CalledHandler() const = 0;

  // Serves one request with a local Host header, from one local address.
  Response Call(std::string method, std::string target, Headers headers = {}, std::string body = "") const {
    Request request;
    request.Method = std::move(method);
    request.Target = std::move(target);
    request.Headers = std::move(headers);
    request.Headers.emplace_back("Host", "localhost:8090");
    request.Body = std::move(body);
    request.RemoteAddress = "127.0.0.1:40000";
    return CalledHandler().Serve(request);
  }

  // The value of the response header `name`, or "" when the response has none.
  static std::string HeaderOf(const Response& res, std::string_view name) {
    for (const auto& [key, value] : res.Headers) {
      if (key == name) return value;
    }
    return "";
  }
};

}  // namespace dz::webdav::testing_support
