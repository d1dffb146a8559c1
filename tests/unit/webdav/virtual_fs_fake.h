#pragma once

// A fake platform server for the virtual file system's tests and benchmark: it records every call
// and serves content that names the file and a revision.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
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
class FakeGateway : public ResourceGateway, public std::enable_shared_from_this<FakeGateway> {
 public:
  // Saved bytes that hold these words show their revision's records only as far as saving them
  // again would change nothing, not exactly (see Shows).
  static constexpr std::string_view kSpreadsheetForms = "spreadsheet forms";

  FakeGateway(std::string base, std::shared_ptr<CallMeter> meter) : base_(std::move(base)), meter_(std::move(meter)) {}

  core::Result<std::shared_ptr<const RecordSnapshot>> Fetch() override {
    Enter();
    std::function<void()> hook;
    std::optional<core::Error> failure;
    std::string revision;
    {
      std::lock_guard lock(mu_);
      ++fetches_;
      hook = onExport_;
      failure = exportError_;
      revision = revision_;
    }
    if (hook) hook();
    Leave();
    if (failure) return core::Fail(*failure);
    return std::shared_ptr<const RecordSnapshot>(std::make_shared<const Snapshot>(shared_from_this(), revision));
  }

  core::Result<SaveOutcome> Import(std::string_view bytes, std::string_view format, const SaveBases& bases) override {
    Enter();
    std::optional<core::Error> failure;
    SaveOutcome outcome;
    {
      std::lock_guard lock(mu_);
      imports_.emplace_back(std::string(bytes), std::string(format));
      std::vector<std::string>& given = bases_.emplace_back();
      std::vector<std::string>& givenRows = baseRows_.emplace_back();
      outdated_.push_back(bases.Outdated);
      for (const BaseVersion& base : bases.Versions) {
        given.push_back(*base.Bytes);
        givenRows.push_back(base.Rows && !base.Rows->empty() ? base.Rows->front() : "");
      }
      failure = importError_;
      outcome = SaveOutcome{{std::string(bytes)}, importChanges_, nullptr};
    }
    if (onImport_) onImport_();
    Leave();
    if (failure) return core::Fail(*failure);
    return outcome;
  }

  // The number of fetches so far.
  int Fetches() const {
    std::lock_guard lock(mu_);
    return fetches_;
  }
  // The bases each import was given, newest first.
  std::vector<std::vector<std::string>> Bases() const {
    std::lock_guard lock(mu_);
    return bases_;
  }
  // For each import, whether it was told that the client's copy is outdated.
  std::vector<bool> Outdated() const {
    std::lock_guard lock(mu_);
    return outdated_;
  }
  // For each import, the first row of each base it was given: the fake names every saved file's
  // one row after the saved bytes, "" for a base that was never saved.
  std::vector<std::vector<std::string>> BaseRows() const {
    std::lock_guard lock(mu_);
    return baseRows_;
  }
  // The formats encoded so far, one per generated file.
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
  // Makes fetches fail with `err` (or succeed again without one).
  void SetExportError(std::optional<core::Error> err) {
    std::lock_guard lock(mu_);
    exportError_ = std::move(err);
  }
  // Makes imports fail with `err` (or succeed again without one).
  void SetImportError(std::optional<core::Error> err) {
    std::lock_guard lock(mu_);
    importError_ = std::move(err);
  }
  // Makes imports report that they changed records (the default) or that they changed nothing.
  void SetImportChanges(bool changes) {
    std::lock_guard lock(mu_);
    importChanges_ = changes;
  }
  // Runs `hook` inside every import, while the call is in flight; set before the imports start.
  void OnImport(std::function<void()> hook) { onImport_ = std::move(hook); }
  // Makes the encoding of `format` fail with `err` (or succeed again without one).
  void SetEncodeError(std::string format, std::optional<core::Error> err) {
    std::lock_guard lock(mu_);
    encodeErrors_[std::move(format)] = std::move(err);
  }
  // Runs `hook` inside every fetch, while the call is in flight.
  void OnExport(std::function<void()> hook) {
    std::lock_guard lock(mu_);
    onExport_ = std::move(hook);
  }
  // Runs `hook` inside every encoding, while it is in flight.
  void OnEncode(std::function<void()> hook) {
    std::lock_guard lock(mu_);
    onEncode_ = std::move(hook);
  }
  // How often saved bytes were checked against fetched records.
  int ShowsChecks() const {
    std::lock_guard lock(mu_);
    return showsChecks_;
  }
  // The most encodings of this resource that ran at the same time.
  int MaxEncodingsAtOnce() const {
    std::lock_guard lock(mu_);
    return maxEncodings_;
  }

 private:
  // One fetch's records: content that names the file and the revision fetched.
  class Snapshot : public RecordSnapshot {
   public:
    Snapshot(std::shared_ptr<FakeGateway> owner, std::string revision)
        : owner_(std::move(owner)), revision_(std::move(revision)) {}
    core::Result<std::string> Encode(std::string_view format, const recordio::WorkbookProperties&) const override {
      std::function<void()> hook;
      {
        std::lock_guard lock(owner_->mu_);
        owner_->maxEncodings_ = std::max(owner_->maxEncodings_, ++owner_->encodings_);
        hook = owner_->onEncode_;
      }
      if (hook) hook();
      std::lock_guard lock(owner_->mu_);
      --owner_->encodings_;
      owner_->exports_.emplace_back(format);
      if (auto err = owner_->encodeErrors_.find(std::string(format));
          err != owner_->encodeErrors_.end() && err->second) {
        return core::Fail(*err->second);
      }
      return core::Sprintf("%s.%s rev %s", owner_->base_, format, revision_);
    }
    // Saved bytes show the records of the revision they name ("rev 1"); bytes that say they
    // hold a spreadsheet's forms of numbers do not show them exactly.
    bool Shows(const SavedContent& saved, std::string_view, ShowRule rule, std::string_view) const override {
      std::lock_guard lock(owner_->mu_);
      ++owner_->showsChecks_;
      const std::shared_ptr<const std::string>& bytes = saved.Version.Bytes;
      if (!bytes || bytes->find("rev " + revision_) == std::string::npos) return false;
      return rule == ShowRule::SavingChangesNothing || bytes->find(kSpreadsheetForms) == std::string::npos;
    }

   private:
    const std::shared_ptr<FakeGateway> owner_;
    const std::string revision_;
  };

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
  int fetches_ = 0;
  int encodings_ = 0;
  int maxEncodings_ = 0;
  int showsChecks_ = 0;
  std::vector<bool> outdated_;
  std::function<void()> onEncode_;
  std::vector<std::vector<std::string>> bases_;
  std::vector<std::vector<std::string>> baseRows_;
  std::map<std::string, std::optional<core::Error>> encodeErrors_;
  std::vector<std::pair<std::string, std::string>> imports_;
  std::string revision_ = "1";
  std::optional<core::Error> exportError_;
  std::optional<core::Error> importError_;
  bool importChanges_ = true;
  std::function<void()> onImport_;
  std::function<void()> onExport_;
  const std::shared_ptr<CallMeter> meter_;
};

}  // namespace dz::webdav::testing_support
