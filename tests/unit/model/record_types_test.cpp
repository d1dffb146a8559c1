#include <gtest/gtest.h>

#include <set>

#include "model/record_types.h"

namespace dz::model {
namespace {

TEST(RecordTypesTest, EveryDescriptionIsSound) {
  for (const recordio::TypeInfoFn type : AllRecordTypes()) {
    const recordio::TypeInfo& info = type();
    EXPECT_EQ(info.kind, recordio::Kind::Record) << info.name;
    EXPECT_TRUE(recordio::DescriptionProblems(info).empty())
        << info.name << ": " << testing::PrintToString(recordio::DescriptionProblems(info));
  }
}

TEST(RecordTypesTest, EveryTypeIsListedOnce) {
  std::set<const recordio::TypeInfo*> seen;
  for (const recordio::TypeInfoFn type : AllRecordTypes()) {
    EXPECT_TRUE(seen.insert(&type()).second) << type().name;
  }
}

}  // namespace
}  // namespace dz::model
