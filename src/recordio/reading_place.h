#pragma once

// Where a record reader is inside what it reads, for the words of a decoding error: "the whole
// number member items.qty of a customer".

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/types/mismatch_text.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// The way from the outermost record being read to the value being read: the members (by their
// keys) and the lists or objects of values passed on the way. A reader enters and leaves each step
// around the reading of what it holds; after a failed reading it is not used again.
class ReadingPlace final : public core::ValuePlace {
 public:
  // Enters the record `record`.
  void EnterRecord(const TypeInfo& record) { records_.emplace_back(&record, steps_.size()); }
  // Leaves the record entered last.
  void LeaveRecord() { records_.pop_back(); }
  // Enters the member of the record being read whose key the input writes as `key`; `key` must
  // outlive the step.
  void EnterMember(std::string_view key) { steps_.push_back(Step{key, false}); }
  // Enters the elements of a list or the values of an object.
  void EnterElements() { steps_.push_back(Step{{}, true}); }
  // Leaves the member or elements entered last.
  void Leave() { steps_.pop_back(); }

  // "the <kind> member <keys> of a <record>", "a <kind> in member <keys> of a <record>" for an
  // element of the member, or "a <kind>" outside records.
  std::string Expected(std::string_view kind) const override;

  // The expected value of type `type` here, as Expected words it.
  std::string ExpectedType(const TypeInfo& type) const;

 private:
  struct Step {
    std::string_view key;
    bool element = false;
  };
  // The records entered, each with the number of steps taken before it.
  std::vector<std::pair<const TypeInfo*, std::size_t>> records_;
  std::vector<Step> steps_;
};

}  // namespace dz::recordio
