/*
 * Checks the URL helpers. AppendUrlParam adds a query parameter only for a present, non-blank
 * value. QueryEscape percent-escapes every byte except unreserved ones. CapitalizeFirst
 * upper-cases the first character, including a non-ASCII letter.
 */
#include "recordio/util.h"

#include <gtest/gtest.h>

namespace dz::recordio {
namespace {

TEST(AppendUrlParamTest, AddsPresentValuesOnly) {
  const std::string since = AppendUrlParam("/api/client", "since", std::string("1722729600000"));
  EXPECT_EQ(since, "/api/client?since=1722729600000");
  // When a "?" is already present, the next parameter is joined with "&".
  EXPECT_EQ(AppendUrlParam(since, "status", std::string("3")), "/api/client?since=1722729600000&status=3");
  EXPECT_EQ(AppendUrlParam("/api/client", "since", std::nullopt), "/api/client");
  // A value made only of spaces counts as absent.
  EXPECT_EQ(AppendUrlParam("/api/client", "since", std::string("   ")), "/api/client");
  EXPECT_EQ(AppendUrlParam("/api/client", "id", std::string("00000000-0000-0000-0000-000000000000")), "/api/client");
  // A space becomes "+", while "&" is escaped as %26.
  EXPECT_EQ(AppendUrlParam("/x", "q", std::string("a b&c")), "/x?q=a+b%26c");
}

TEST(QueryEscapeTest, KeepsUnreservedBytesOnly) {
  EXPECT_EQ(QueryEscape("AZaz09-_.~"), "AZaz09-_.~");
  EXPECT_EQ(QueryEscape("Köln/1+1=2?"), "K%C3%B6ln%2F1%2B1%3D2%3F");
}

TEST(CapitalizeFirstTest, UpperCasesTheFirstCharacter) {
  EXPECT_EQ(CapitalizeFirst("partner"), "Partner");
  EXPECT_EQ(CapitalizeFirst("ärger"), "Ärger");
  EXPECT_EQ(CapitalizeFirst(""), "");
  EXPECT_EQ(CapitalizeFirst("Already"), "Already");
  EXPECT_EQ(CapitalizeFirst("\xFFrest"), "\xEF\xBF\xBDrest");
}

}  // namespace
}  // namespace dz::recordio
