#include "cli/local_commands.h"

#include <gtest/gtest.h>

namespace dz::cli {
namespace {

using nlohmann::json;

TEST(MaskSecrets, HidesSetKeysAndSessionsOfEveryContext) {
  const json settings = {
      {"context", "ahpk"},
      {"contexts",
       {{"ahpk", {{"auth", {{"privatekey", "secret"}, {"publickey", "pub"}}}, {"session", {{"id", "s1"}}}}},
        {"riqf", {{"auth", {{"privatekey", ""}}}, {"session", {{"id", ""}}}, {"url", "https://app.orvu.de"}}},
        {"bobs", {{"url", "http://bob:pw@host:8080/base"}}},
        {"odd", {{"auth", "not a mapping"}, {"session", {{"id", 5}}}}}}},
      {"session", {{"id", "top-level keys are no context"}}},
  };
  const json masked = MaskSecrets(settings);
  EXPECT_EQ(masked["contexts"]["ahpk"]["auth"]["privatekey"], "********");
  EXPECT_EQ(masked["contexts"]["ahpk"]["auth"]["publickey"], "pub");
  EXPECT_EQ(masked["contexts"]["ahpk"]["session"]["id"], "********");
  EXPECT_EQ(masked["contexts"]["riqf"]["auth"]["privatekey"], "") << "an empty value stays empty";
  EXPECT_EQ(masked["contexts"]["riqf"]["session"]["id"], "");
  EXPECT_EQ(masked["contexts"]["riqf"]["url"], "https://app.orvu.de");
  EXPECT_EQ(masked["contexts"]["bobs"]["url"], "http://bob:xxxxx@host:8080/base");
  EXPECT_EQ(masked["contexts"]["odd"], settings["contexts"]["odd"]);
  EXPECT_EQ(masked["session"], settings["session"]);
}

TEST(MaskSecrets, LeavesSettingsWithoutContextsAlone) {
  for (const json& settings : {json::object(), json{{"contexts", "x"}}, json{{"language", "de"}}}) {
    EXPECT_EQ(MaskSecrets(settings), settings);
  }
}

}  // namespace
}  // namespace dz::cli
