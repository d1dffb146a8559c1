#pragma once

// A fake platform server for the virtual file system's tests and benchmark: it records every call
// and serves content that names the file and a revision.

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/fmt.h"
#include "webdav/resource_gateway.h"

namespace dz::webdav::testing_support {

// Counts the calls to the fake server that run at the same time, over all its resources.
struct CallMeter {
  std::mutex mu;
  int inFlight = 0;
  // The most calls that ran at the same time.
  int maxInFlight = 0;
};

// One resource of the fake server.
class FakeGateway : public ResourceGateway {
 public:
  FakeGateway(std::string base, std::shared_ptr<CallMeter> meter) : base_(std::move(base)), meter_(std::move(meter)) {}

  core::Result<std::string> Export(std::string_view format) override {
    Enter();
    std::function<void()> hook;
    std::optional<core::Error> failure;
    std::string revision;
    {
      std::lock_guard lock(mu_);
      exports_.emplace_back(format);
      hook = onExport_;
      failure = exportError_;
      revision = revision_;
    }
    if (hook) hook();
    Leave();
    if (failure) return core::Fail(*failure);
    return core::Sprintf("%s.%s rev %s", base_, format, revision);
  }

  core::Status Import(std::string_view bytes, std::string_view format) override {
    Enter();
    std::optional<core::Error> failure;
    {
      std::lock_guard lock(mu_);
      imports_.emplace_back(std::string(bytes), std::string(format));
      failure = importError_;
    }
    Leave();
    if (failure) return core::Fail(*failure);
    return {};
  }

  // The formats of the exports so far.
  std::vector<std::string> Exports() const {
    std::lock_guard lock(mu_);
    return exports_;
  }
  // The bytes and formats of the imports so far.
  std::vector<std::pair<std::string, std::string>> Imports() const {
    std::lock_guard lock(mu_);
    return imports_;
  }
  // Changes what the server holds, so that the next export gives other bytes.
  void SetRevision(std::string revision) {
    std::lock_guard lock(mu_);
    revision_ = std::move(revision);
  }
  // Makes exports fail with `err` (or succeed again without one).
  void SetExportError(std::optional<core::Error> err) {
    std::lock_guard lock(mu_);
    exportError_ = std::move(err);
  }
  // Makes imports fail with `err` (or succeed again without one).
  void SetImportError(std::optional<core::Error> err) {
    std::lock_guard lock(mu_);
    importError_ = std::move(err);
  }
  // Runs `hook` inside every export, while the call is in flight.
  void OnExport(std::function<void()> hook) {
    std::lock_guard lock(mu_);
    onExport_ = std::move(hook);
  }

 private:
  void Enter() {
    std::lock_guard lock(meter_->mu);
    meter_->maxInFlight = std::max(meter_->maxInFlight, ++meter_->inFlight);
  }
  void Leave() {
    std::lock_guard lock(meter_->mu);
    --meter_->inFlight;
  }

  const std::string base_;
  mutable std::mutex mu_;
  std::vector<std::string> exports_;
  std::vector<std::pair<std::string, std::string>> imports_;
  std::string revision_ = "1";
  std::optional<core::Error> exportError_;
  std::optional<core::Error> importError_;
  std::function<void()> onExport_;
  const std::shared_ptr<CallMeter> meter_;
};

}  // namespace dz::webdav::testing_support
