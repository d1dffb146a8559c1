/*
 * Words where a reader stands for decoding errors, naming the member path from the outermost
 * record entered.
 */
#include "recordio/reading_place.h"

#include "recordio/type_words.h"

namespace dz::recordio {

std::string ReadingPlace::Expected(std::string_view kind) const {
  if (records_.empty()) return core::WithArticle(kind);
  const auto& [record, firstStep] = records_.front();
  std::string member;
  bool inElement = false;
  // Steps items, element, qty give "items.qty"; items, element alone set inElement; an element
  // step before any member is ignored.
  for (std::size_t i = firstStep; i < steps_.size(); ++i) {
    if (steps_[i].element) {
      inElement = !member.empty();
      continue;
    }
    if (!member.empty()) member += '.';
    member += steps_[i].key;
    inElement = false;
  }
  if (member.empty()) return core::WithArticle(kind);
  return core::MemberExpected(kind, member, RecordWords(*record), inElement);
}

std::string ReadingPlace::ExpectedType(const TypeInfo& type) const { return Expected(KindWords(type)); }

}  // namespace dz::recordio
