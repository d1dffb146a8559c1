/*
 * Unit tests for the YAML used by the configuration file. EmitConfigYaml writes a JSON tree as
 * block YAML with the object's sorted keys, four-blank indentation and every text quoted.
 * ParseConfigYaml lower-cases keys and types a plain scalar as a number or boolean only when
 * writing it back would give the same text. EmitReadableConfigYaml checks that its output reparses
 * and fits the file-size limit. The parser also refuses oversized files and alias expansion far
 * larger than the input.
 */
#include "client/config_yaml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

#include "core/unicode.h"

namespace dz::client {
namespace {

using nlohmann::json;

// nlohmann::json keeps object keys sorted, so session is emitted before url, and contexts after
// context.
TEST(EmitConfigYaml, NestsWithFourBlanksAndQuotesEveryText) {
  const json tree = {
      {"context", "ahpk"},
      {"contexts",
       {{"ahpk", {{"url", "http://localhost:8080"}, {"session", {{"id", ""}}}}},
        {"bqzx", {{"url", "https://app.orvu.de"}}}}},
      {"device", {{"id", "x1y2"}, {"name", "host"}, {"type", "ctl"}}},
      {"language", "de"},
  };
  EXPECT_EQ(EmitConfigYaml(tree),
            "context: \"ahpk\"\n"
            "contexts:\n"
            "    ahpk:\n"
            "        session:\n"
            "            id: \"\"\n"
            "        url: \"http://localhost:8080\"\n"
            "    bqzx:\n"
            "        url: \"https://app.orvu.de\"\n"
            "device:\n"
            "    id: \"x1y2\"\n"
            "    name: \"host\"\n"
            "    type: \"ctl\"\n"
            "language: \"de\"\n");
}

TEST(EmitConfigYaml, WritesOtherValuesPlainAndEscapesTexts) {
  const json tree = {
      {"count", 3},
      {"ratio", 0.5},
      {"flag", true},
      {"nothing", nullptr},
      {"empty", json::object()},
      {"none", json::array()},
      {"list", {"a", 1, {{"k", "v"}, {"l", "w"}}, {"x", "y"}}},
      {"escaped", "quote \" backslash \\ tab\t line\n bell\x07 ümlaut"},
      {"yes", "key that YAML would read as a boolean"},
      {"with space", "quoted key"},
      {"bad", std::string("\xff")},
  };
  EXPECT_EQ(EmitConfigYaml(tree),
            "bad: \"\xff\"\n"
            "count: 3\n"
            "empty: {}\n"
            "escaped: \"quote \\\" backslash \\\\ tab\\t line\\n bell\\u0007 ümlaut\"\n"
            "flag: true\n"
            "list:\n"
            "    - \"a\"\n"
            "    - 1\n"
            "    - k: \"v\"\n"
            "      l: \"w\"\n"
            "    - - \"x\"\n"
            "      - \"y\"\n"
            "none: []\n"
            "nothing: null\n"
            "ratio: 0.5\n"
            "\"with space\": \"quoted key\"\n"
            "\"yes\": \"key that YAML would read as a boolean\"\n");
}

// Texts that look like numbers, booleans, null or nothing come back as texts because the emitter
// quoted them.
TEST(ParseConfigYaml, ReadsBackWhatIsEmitted) {
  const json tree = {
      {"contexts", {{"ahpk", {{"auth", {{"privatekey", "MHcCAQEE+/="}}}, {"url", "http://localhost:8080"}}}}},
      {"numbers", {1, -2, 2.5, "007", "true", "null", ""}},
      {"nested", {{"list", {{{"a", "b"}}, {{"c", json::array()}}}}}},
      {"text", "line one\nline two \"quoted\" \\ \x01"},
      {"flag", false},
      {"nothing", nullptr},
  };
  auto back = ParseConfigYaml(EmitConfigYaml(tree));
  ASSERT_TRUE(back) << back.error().Text();
  EXPECT_EQ(*back, tree);
}

// Plain 1.5e3 stays a text, while yes, no, 0x10 and 1_000 stay texts rather than booleans or
// numbers. Empty and ~ read as null, and On becomes the key on with a boolean value.
TEST(ParseConfigYaml, LowerCasesKeysAndResolvesPlainScalars) {
  auto tree = ParseConfigYaml(
      "Context: ahpk\n"
      "Contexts:\n"
      "  AHPK:\n"
      "    URL: http://localhost:8080\n"
      "    Auth:\n"
      "      RegistrationID: 'abc'\n"
      "port: 8080\n"
      "quoted: \"8080\"\n"
      "ratio: 1.5e3\n"
      "on: true\n"
      "empty:\n"
      "tilde: ~\n"
      "words: [yes, no, 0x10, 1_000]\n");
  ASSERT_TRUE(tree) << tree.error().Text();
  const json want = {
      {"context", "ahpk"},
      {"contexts", {{"ahpk", {{"url", "http://localhost:8080"}, {"auth", {{"registrationid", "abc"}}}}}}},
      {"port", 8080},
      {"quoted", "8080"},
      {"ratio", "1.5e3"},
      {"on", true},
      {"empty", nullptr},
      {"tilde", nullptr},
      {"words", {"yes", "no", "0x10", "1_000"}},
  };
  EXPECT_EQ(*tree, want);
}

// Each case pairs a plain scalar with the value it must read as. 1.10 stays a text because a
// double would write back as 1.1, and -0 because it would become 0. 9223372036854775808 is one
// more than the largest signed 64-bit integer, so it stays a text too.
TEST(ParseConfigYaml, PlainScalarsKeepTheirTextUnlessWrittenBackTheSame) {
  const struct {
    std::string_view plain;
    json want;
  } cases[] = {
      {"0123", "0123"},
      {"0o17", "0o17"},
      {"0x1F", "0x1F"},
      {"+12", "+12"},
      {"1_000", "1_000"},
      {"1e3", "1e3"},
      {"1.10", "1.10"},
      {"True", "True"},
      {".Inf", ".Inf"},
      {"-0", "-0"},
      {"0", 0},
      {"8080", 8080},
      {"-5", -5},
      {"1.5", 1.5},
      {"true", true},
      {"false", false},
      {".inf", json(std::numeric_limits<double>::infinity())},
      {"9223372036854775808", "9223372036854775808"},
  };
  for (const auto& tc : cases) {
    auto tree = ParseConfigYaml("v: " + std::string(tc.plain) + "\n");
    ASSERT_TRUE(tree) << tc.plain;
    EXPECT_EQ((*tree)["v"], tc.want) << tc.plain;
    // Texts come back quoted and all other values plain, each with exactly the spelling that was
    // read.
    EXPECT_EQ(EmitConfigYaml(*tree),
              tc.want.is_string() ? "v: \"" + std::string(tc.plain) + "\"\n" : "v: " + std::string(tc.plain) + "\n")
        << tc.plain << " is written back as the same setting";
  }
}

// The special floats come back as doubles and are written with the same spellings. Empty input, a
// comment alone, or a null document reads as an empty mapping rather than an error.
TEST(ParseConfigYaml, SpecialFloatsAndEmptyDocuments) {
  auto floats = ParseConfigYaml("a: .inf\nb: -.inf\nc: .nan\n");
  ASSERT_TRUE(floats);
  EXPECT_TRUE(std::isinf((*floats)["a"].get<double>()));
  EXPECT_LT((*floats)["b"].get<double>(), 0);
  EXPECT_TRUE(std::isnan((*floats)["c"].get<double>()));
  EXPECT_EQ(EmitConfigYaml(*floats), "a: .inf\nb: -.inf\nc: .nan\n");

  for (const char* empty : {"", "\n", "# only a comment\n", "~\n"}) {
    auto tree = ParseConfigYaml(empty);
    ASSERT_TRUE(tree) << empty;
    EXPECT_EQ(*tree, json::object());
  }
}

// Integers outside the signed 64-bit range, including the 40000-digit one, are kept as their
// digits instead of overflowing or failing.
TEST(ParseConfigYaml, IntegersBeyondSixtyFourBitsStayTexts) {
  const std::string digits(40000, '7');
  auto tree = ParseConfigYaml("id: 123456789012345678901234567890\nneg: -9223372036854775809\nlong: " + digits + "\n");
  ASSERT_TRUE(tree) << tree.error().Text();
  EXPECT_EQ(*tree, (json{{"id", "123456789012345678901234567890"}, {"neg", "-9223372036854775809"}, {"long", digits}}));
}

TEST(ParseConfigYaml, ReadsTheLongNumberFixture) {
  std::ifstream in(std::string(DZ_FIXTURES) + "/config/long_number.yaml", std::ios::binary);
  auto tree = ParseConfigYaml(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(tree) << tree.error().Text();
  EXPECT_EQ((*tree)["extra"].get<std::string>().size(), 40000u);
}

// A value of kMaxConfigYamlBytes bytes plus the key, quotes and newline is 6 bytes over the limit.
// The size check refuses it before parsing. A list of 3000 items aliased five times is refused for
// its expanded size, and a small shared alias is accepted.
TEST(ParseConfigYaml, RefusesWhatWouldCostFarMoreThanTheFile) {
  std::ifstream in(std::string(DZ_FIXTURES) + "/config/alias_bomb.yaml", std::ios::binary);
  const std::string bomb(std::istreambuf_iterator<char>(in), {});
  const std::pair<std::string, std::string_view> cases[] = {
      {bomb, "yaml: document contains excessive aliasing"},
      {"a: &a\n  b: *a\n", "yaml: alias refers to a node that contains it"},
      {"a: &a [" + std::string(3000, 'x') + "]\nb: [*a, *a, *a, *a, *a]\n",
       "yaml: document contains excessive aliasing"},
      {"a: \"" + std::string(kMaxConfigYamlBytes, 'x') + "\"\n", "yaml: the file is larger than 262144 bytes"},
  };
  for (const auto& [text, error] : cases) {
    auto tree = ParseConfigYaml(text);
    ASSERT_FALSE(tree) << text.substr(0, 40);
    EXPECT_EQ(tree.error().Text(), error);
  }
  auto shared = ParseConfigYaml("a: &a [x, y]\nb: *a\n");
  ASSERT_TRUE(shared) << "aliases within the limits";
  EXPECT_EQ((*shared)["b"], (json{"x", "y"}));
}

TEST(ParseConfigYaml, RefusesWhatIsNoMapping) {
  // The cases are a lone text, a top-level list, an unclosed flow sequence, broken indentation and
  // a complex key; none of them reads as a mapping.
  for (const char* bad : {"just a text\n", "- a\n- b\n", "key: [unclosed\n", "a: b\n  c: d\n: :\n", "? [a]\n: b\n"}) {
    EXPECT_FALSE(ParseConfigYaml(bad)) << bad;
  }
}

// Whatever was read is written back so that it reads the same: keys of any length, anywhere, and
// texts with every byte value, whether UTF-8 or not.
TEST(EmitReadableConfigYaml, WhatIsWrittenReadsTheSame) {
  // everyByte holds the bytes 1 to 255; NUL is covered by the explicit 8-byte text. The generator
  // seeded with 7 makes the 200 random texts of 0 to 11 bytes the same on every run.
  std::string everyByte;
  for (int b = 1; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
  std::vector<std::string> texts = {
      everyByte,  "caf\xe9", "\xff\xfe",     "\xe2\x80",         "\xe2\x80\xa8",
      "\xc2\x85", "\x85",    "\xed\xa0\x80", "\xf4\x90\x80\x80", std::string("nul\0byte", 8)};
  std::mt19937 gen(7);
  for (int i = 0; i < 200; ++i) {
    std::string random(gen() % 12, '\0');
    for (char& c : random) c = static_cast<char>(gen());
    texts.push_back(random);
  }
  for (const std::string& text : texts) {
    // Keys read back lower-cased, so the tree holds them so.
    const json tree = {{"value", text}, {"list", {text}}, {"key", {{core::ToLower(text.empty() ? "x" : text), "v"}}}};
    auto written = EmitReadableConfigYaml(tree);
    ASSERT_TRUE(written) << testing::PrintToString(text) << ": " << written.error().Text();
    auto back = ParseConfigYaml(*written);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, tree) << testing::PrintToString(text);
  }

  // YAML limits implicit keys to 1024 characters, so these sizes cross that boundary. quoted has
  // the same length but begins with yes, so it also needs quoting. Both kinds of key appear at the
  // top, nested and inside list items.
  for (const std::size_t size : {1022u, 1023u, 1024u, 1025u, 5000u}) {
    const std::string key(size, 'k');
    const std::string quoted = "yes" + std::string(size - 3, ' ');
    const json tree = {
        {key, "flat"},
        {quoted, 1},
        {"nested", {{key, {{"inner", key}, {"list", {1, 2}}}}}},
        {"items", {{{key, "first"}, {"after", true}}, {{"a", {{key, json::array()}}}}}},
    };
    auto written = EmitReadableConfigYaml(tree);
    ASSERT_TRUE(written) << size << ": " << written.error().Text();
    auto back = ParseConfigYaml(*written);
    ASSERT_TRUE(back) << size;
    EXPECT_EQ(*back, tree) << size;
  }
  // Past the limit the key is written in explicit form, "? key" followed by ": value".
  EXPECT_EQ(EmitConfigYaml({{std::string(1025, 'k'), "v"}}), "? " + std::string(1025, 'k') + "\n: \"v\"\n");
}

TEST(EmitReadableConfigYaml, RefusesSettingsTooLargeToBeRead) {
  const json tree = {{"session", {{"id", std::string(300000, 's')}}}};
  auto written = EmitReadableConfigYaml(tree);
  ASSERT_FALSE(written);
  // 300020 is the 300000-byte value plus 20 bytes: "session:\n" (9), "    id: \"" (9), and the
  // closing quote and newline (2).
  EXPECT_EQ(written.error().Text(),
            "the settings would take 300020 bytes, more than the 262144 bytes a configuration file may have");
  // Here the overhead is 'id: "' (5) plus the quote and newline (2), so the file is
  // kMaxConfigYamlBytes minus 3 bytes and is accepted.
  EXPECT_TRUE(EmitReadableConfigYaml({{"id", std::string(kMaxConfigYamlBytes - 10, 's')}}));
}

}  // namespace
}  // namespace dz::client
