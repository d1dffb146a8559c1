/*
 * Keeps a request log and a fault plan, both under one mutex. Record appends every request outside
 * "/_test/" to the log. Apply finds the first planned fault for a request's method and path and
 * waits out its delay on a condition variable that Interrupt can cut short. It then turns the
 * fault into a dropped connection or a replacement response. Faults with a positive Times count
 * down and vanish at zero. The "/_test/" routes expose the same operations over HTTP with JSON
 * bodies.
 */
#include "platform/test_control.h"

namespace dz::platform {

namespace {
constexpr std::string_view kControlPrefix = "/_test/";
}

void TestControl::AddRoutes(Router& router) {
  // Log() returns a copy, so serialising it happens without holding the lock.
  router.Add("GET", "/_test/log", [this](const Call&) {
    auto list = nlohmann::json::array();
    for (const auto& r : Log()) list.push_back(LoggedRequestToJson(r));
    return JsonResponse(200, list.dump());
  });
  router.Add("DELETE", "/_test/log", [this](const Call&) {
    ClearLog();
    return httpserver::HttpResponse{204, {}, "", false};
  });
  router.Add("POST", "/_test/fault", [this](const Call& call) {
    // Parsing without exceptions yields a discarded value on bad JSON, which FaultFromJson rejects
    // as not an object, so the route answers 400.
    const auto j = nlohmann::json::parse(call.Http.Body, nullptr, false);
    auto fault = FaultFromJson(j);
    if (!fault) return ErrorResponse(400, "a fault needs at least a \"path\" text");
    AddFault(std::move(*fault));
    return httpserver::HttpResponse{204, {}, "", false};
  });
  router.Add("DELETE", "/_test/fault", [this](const Call&) {
    ClearFaults();
    return httpserver::HttpResponse{204, {}, "", false};
  });
}

void TestControl::Record(const httpserver::HttpRequest& request) {
  // Control requests are skipped, so reading or clearing the log never changes it.
  if (request.Target.starts_with(kControlPrefix)) return;
  std::lock_guard lock(mu_);
  log_.push_back(LoggedRequest{request.Method, request.Target, request.Headers, request.Body});
}

std::vector<LoggedRequest> TestControl::Log() const {
  std::lock_guard lock(mu_);
  return log_;
}

void TestControl::ClearLog() {
  std::lock_guard lock(mu_);
  log_.clear();
}

void TestControl::AddFault(Fault fault) {
  std::lock_guard lock(mu_);
  faults_.push_back(std::move(fault));
}

void TestControl::ClearFaults() {
  std::lock_guard lock(mu_);
  faults_.clear();
}

std::optional<Fault> TestControl::Take(const std::string& method, const std::string& path) {
  std::lock_guard lock(mu_);
  // Faults are tried in insertion order, and an empty Method matches any method.
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->Path != path || (!it->Method.empty() && it->Method != method)) continue;
    Fault fault = *it;
    // The copy is taken before the count goes down. Times 2 serves two requests and is then
    // erased, while Times 0 stays until cleared. The erase invalidates `it`, but the function
    // returns at once.
    if (it->Times > 0 && --it->Times == 0) faults_.erase(it);
    return fault;
  }
  return std::nullopt;
}

void TestControl::Sleep(std::chrono::milliseconds delay) {
  std::unique_lock lock(mu_);
  // The predicate ends the wait as soon as interrupt_ is set. Because nothing resets it, every
  // later delay returns immediately.
  interrupted_.wait_for(lock, delay, [&] { return interrupt_; });
}

std::optional<httpserver::HttpResponse> TestControl::Apply(const httpserver::HttpRequest& request) {
  if (request.Target.starts_with(kControlPrefix)) return std::nullopt;
  // Fault paths are compared without the query.
  const auto path = SplitTarget(request.Target).first;
  auto fault = Take(request.Method, path);
  if (!fault) return std::nullopt;
  if (fault->Delay.count() > 0) Sleep(fault->Delay);
  if (fault->Drop) {
    httpserver::HttpResponse dropped;
    dropped.DropConnection = true;
    return dropped;
  }
  // A fault with a delay but status 0 only slows the normal answer.
  if (fault->Status == 0) return std::nullopt;
  httpserver::HttpResponse res{fault->Status, {}, fault->Body, false};
  // An empty ContentType adds no header; the extra headers follow it.
  if (!fault->ContentType.empty()) res.Headers.emplace_back("Content-Type", fault->ContentType);
  res.Headers.insert(res.Headers.end(), fault->Headers.begin(), fault->Headers.end());
  return res;
}

void TestControl::Interrupt() {
  {
    std::lock_guard lock(mu_);
    interrupt_ = true;
  }
  // The notification is sent after the lock is released, so woken sleepers can take the mutex at
  // once.
  interrupted_.notify_all();
}

// This is a function-try-block: a member of the wrong type, such as a non-string header value,
// throws a json exception that becomes nullopt.
std::optional<Fault> FaultFromJson(const nlohmann::json& j) try {
  if (!j.is_object() || !j.contains("path") || !j["path"].is_string()) return std::nullopt;
  Fault f;
  f.Path = j["path"].get<std::string>();
  f.Method = j.value("method", std::string());
  f.Delay = std::chrono::milliseconds(j.value("delayMs", 0));
  f.Drop = j.value("drop", false);
  f.Status = j.value("status", 0);
  f.Body = j.value("body", std::string());
  f.ContentType = j.value("contentType", std::string("application/json"));
  f.Times = j.value("times", 0);
  const nlohmann::json headers = j.value("headers", nlohmann::json::object());
  for (const auto& [name, value] : headers.items()) f.Headers.emplace_back(name, value.get<std::string>());
  return f;
} catch (const nlohmann::json::exception&) {
  return std::nullopt;  // a member of the wrong type
}

nlohmann::json LoggedRequestToJson(const LoggedRequest& r) {
  auto headers = nlohmann::json::object();
  for (const auto& [name, value] : r.Headers) headers[name] = value;
  return nlohmann::json{{"method", r.Method}, {"target", r.Target}, {"headers", headers}, {"body", r.Body}};
}

}  // namespace dz::platform
