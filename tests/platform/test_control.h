#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "httpserver/http_server.h"
#include "platform/router.h"

namespace dz::platform {

// One request as the log keeps it.
struct LoggedRequest {
  // The method word.
  std::string Method;
  // The target as sent (path and query).
  std::string Target;
  // The header fields with their names as received.
  httpserver::HeaderList Headers;
  // The body.
  std::string Body;
};

// A planned misbehaviour for requests to one path.
struct Fault {
  // The path it applies to (without query); exact match.
  std::string Path;
  // The method it applies to; empty for any.
  std::string Method;
  // Wait this long before answering (or dropping).
  std::chrono::milliseconds Delay{0};
  // Close the connection without an answer.
  bool Drop = false;
  // Answer with this status and body instead of the normal answer (0: answer normally).
  int Status = 0;
  // The body of that answer (may be malformed JSON on purpose).
  std::string Body;
  // The Content-Type of that answer.
  std::string ContentType = "application/json";
  // Further header fields of that answer (e.g. "Location").
  httpserver::HeaderList Headers;
  // How many matching requests it applies to; 0 for all until cleared.
  int Times = 0;
};

// The request log and the fault plan that tests drive, over HTTP under "/_test/" or directly.
class TestControl {
 public:
  // Adds the routes GET/DELETE "/_test/log" and POST/DELETE "/_test/fault" to the router.
  void AddRoutes(Router& router);

  // Records a request (requests under "/_test/" are not recorded).
  void Record(const httpserver::HttpRequest& request);
  // Every recorded request, oldest first.
  std::vector<LoggedRequest> Log() const;
  // Forgets every recorded request.
  void ClearLog();

  // Plans a fault.
  void AddFault(Fault fault);
  // Removes every planned fault.
  void ClearFaults();
  // Applies the first planned fault for this request: waits its delay and gives the answer that
  // replaces the normal one, if any.
  std::optional<httpserver::HttpResponse> Apply(const httpserver::HttpRequest& request);

  // Cuts every running and later delay short (at server stop).
  void Interrupt();

 private:
  std::optional<Fault> Take(const std::string& method, const std::string& path);
  void Sleep(std::chrono::milliseconds delay);

  mutable std::mutex mu_;
  std::condition_variable interrupted_;
  bool interrupt_ = false;
  std::vector<LoggedRequest> log_;
  std::vector<Fault> faults_;
};

// Reads a fault from its JSON form: {"path", "method", "delayMs", "drop", "status", "body",
// "contentType", "headers": {name: value}, "times"}; only "path" is required.
std::optional<Fault> FaultFromJson(const nlohmann::json& j);
// The JSON form of a logged request: {"method", "target", "headers": {name: value}, "body"}.
nlohmann::json LoggedRequestToJson(const LoggedRequest& r);

}  // namespace dz::platform
