/*
 * Checks that JSONListUpload streams exactly the bytes recordio::ToJSON writes for the same list,
 * reports that length through Size, and does so for any read size, while a list that cannot be
 * written already fails in For.
 */
#include "client/json_list_upload.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recordio/json_writer.h"

namespace dz::client {
namespace {

// A record with a text and an optional number.
struct Row {
  std::string Name;
  std::optional<double> Amount;
};
// Name is written as "name"; Amount as "amount", which omitempty leaves out when it is empty.
void describe(recordio::RecordBuilder<Row>& b) {
  b.field<&Row::Name>(R"(json:"name")").field<&Row::Amount>(R"(json:"amount,omitempty")");
}

// Reads the whole upload, asking for `room` bytes at a time.
std::string ReadAll(JSONListUpload& upload, std::size_t room) {
  std::string got;
  std::string buffer(room, '\0');
  for (;;) {
    auto n = upload.Read(buffer.data(), room);
    EXPECT_TRUE(n.has_value());
    if (!n || *n == 0) return got;
    EXPECT_LE(*n, room);
    got.append(buffer, 0, *n);
  }
}

TEST(JSONListUpload, SendsExactlyWhatToJSONWritesInAnyPieces) {
  std::vector<Row> many;
  // Names carry a quote, a non-ASCII letter and a newline so escaping changes the byte count;
  // rooms of 1 and 7 cut the output at arbitrary points.
  for (int i = 0; i < 3000; ++i) many.push_back(Row{std::string(40, 'a' + i % 26) + "\"é\n", i % 3 ? 1.5 * i : 0});
  const std::vector<std::vector<Row>> lists = {{}, {Row{"one", std::nullopt}}, many};
  for (const auto& list : lists) {
    const std::string want = *recordio::ToJSON(list);
    for (const std::size_t room : {std::size_t{1}, std::size_t{7}, std::size_t{16384}, std::size_t{1} << 20}) {
      auto upload = JSONListUpload::For(recordio::View(list));
      ASSERT_TRUE(upload.has_value());
      EXPECT_EQ(upload->Size(), want.size()) << list.size();
      EXPECT_EQ(ReadAll(*upload, room), want) << list.size() << " records, room " << room;
    }
  }
}

TEST(JSONListUpload, AListThatCannotBeWrittenFailsBeforeAnythingIsSent) {
  // ToJSON cannot write a NaN, and For must fail with the very same error text.
  const std::vector<Row> list = {Row{"a", 1}, Row{"b", std::nan("")}};
  auto upload = JSONListUpload::For(recordio::View(list));
  ASSERT_FALSE(upload.has_value());
  EXPECT_EQ(upload.error().Text(), recordio::ToJSON(list).error().Text());
}

}  // namespace
}  // namespace dz::client
