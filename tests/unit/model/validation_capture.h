#pragma once

// Collects the findings a record's own Validate adds, with their raw arguments.

#include <span>
#include <string>
#include <vector>

#include "core/fmt.h"
#include "recordio/validation.h"

namespace dz::model::testing {

// One finding: field, catalogue key and the arguments in their default text form.
struct Finding {
  std::string field;
  std::string key;
  std::vector<std::string> args;
  friend bool operator==(const Finding&, const Finding&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Finding& f) {
    os << "{" << f.field << ", " << f.key << ",";
    for (const std::string& a : f.args) os << " [" << a << "]";
    return os << "}";
  }
};

// A validation context that records the findings instead of translating them.
class FindingCollector : public recordio::IValidationContext {
 public:
  // The findings so far.
  std::vector<Finding> findings;

  void AddItemArgs(std::string_view field, std::string_view key, std::span<const core::Arg> args) override {
    Finding f{std::string(field), std::string(key), {}};
    for (const core::Arg& a : args) f.args.push_back(core::SprintfArgs("%v", std::span<const core::Arg>(&a, 1)));
    findings.push_back(std::move(f));
  }
  std::string SprintfArgs(std::string_view key, std::span<const core::Arg> args) const override {
    return core::SprintfArgs(key, args);
  }
};

// The findings of `record`'s own Validate.
template <class T>
std::vector<Finding> FindingsOf(const T& record) {
  FindingCollector c;
  record.Validate(c);
  return c.findings;
}

}  // namespace dz::model::testing
