#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/error.h"

namespace dz::recordio {

// Takes a writer's text off its hands between records and passes it on, so that a large
// rendering is never held whole.
class TextSpill {
 public:
  // Text is passed on in pieces of at least this many bytes by default (the last one may be smaller).
  static constexpr std::size_t kBlockBytes = 1 << 20;

  // A spill that passes its text to `sink` in pieces of at least `blockBytes`.
  explicit TextSpill(std::function<core::Status(std::string_view)> sink, std::size_t blockBytes = kBlockBytes)
      : sink_(std::move(sink)), blockBytes_(blockBytes) {}

  // Passes `out` on and empties it once it holds a block or more.
  core::Status Offer(std::string& out) { return out.size() < blockBytes_ ? core::Status{} : Finish(out); }

  // Passes what `out` holds on and empties it.
  core::Status Finish(std::string& out) {
    core::Status st = sink_(out);
    out.clear();
    return st;
  }

 private:
  std::function<core::Status(std::string_view)> sink_;
  std::size_t blockBytes_;
};

}  // namespace dz::recordio
