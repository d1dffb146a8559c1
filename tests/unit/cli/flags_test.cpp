#include "cli/flags.h"

#include <gtest/gtest.h>

namespace dz::cli {
namespace {

// A fresh set of options: booleans -q and -d, texts -f (default "human") and -u, integer -p.
struct Options {
  FlagSet local;
  FlagSet global;
  FlagView view;
  Options() {
    local.Int("port", 'p', 8090, "Port to listen on");
    local.Bool("http", 0, true, "plain HTTP");
    global.Bool("quiet", 'q', false, "suppress all human output");
    global.Bool("dry", 'd', false, "dry run");
    global.String("url", 'u', "", "server URL");
    global.String("format", 'f', "human", "format");
    view.Local = local.All();
    view.Inherited = global.All();
  }
  std::string Value(std::string_view name) const { return view.Lookup(name)->Value; }
};

TEST(ParseFlags, AcceptsEveryOptionSyntax) {
  struct Case {
    std::vector<std::string> args;
    std::string quiet, dry, url, format, port, http;
    std::vector<std::string> positional;
  };
  const std::vector<Case> cases = {
      {{"--url=http://x", "a"}, "false", "false", "http://x", "human", "8090", "true", {"a"}},
      {{"--url", "http://x", "a"}, "false", "false", "http://x", "human", "8090", "true", {"a"}},
      {{"-u", "http://x"}, "false", "false", "http://x", "human", "8090", "true", {}},
      {{"-uhttp://x"}, "false", "false", "http://x", "human", "8090", "true", {}},
      {{"-u=http://x"}, "false", "false", "http://x", "human", "8090", "true", {}},
      {{"-qd"}, "true", "true", "", "human", "8090", "true", {}},
      {{"-qfjson"}, "true", "false", "", "json", "8090", "true", {}},
      {{"-qf", "json", "x"}, "true", "false", "", "json", "8090", "true", {"x"}},
      {{"--quiet=false", "--dry=1"}, "false", "true", "", "human", "8090", "true", {}},
      {{"--http=false", "-p", "9000"}, "false", "false", "", "human", "9000", "false", {}},
      {{"a", "--", "-q", "--url"}, "false", "false", "", "human", "8090", "true", {"a", "-q", "--url"}},
      {{"-", "b"}, "false", "false", "", "human", "8090", "true", {"-", "b"}},
      {{"--url", "-q"}, "false", "false", "-q", "human", "8090", "true", {}},
  };
  for (const auto& c : cases) {
    Options o;
    auto positional = ParseFlags(o.view, c.args);
    ASSERT_TRUE(positional) << positional.error().Text();
    EXPECT_EQ(*positional, c.positional) << c.args.front();
    EXPECT_EQ(o.Value("quiet"), c.quiet) << c.args.front();
    EXPECT_EQ(o.Value("dry"), c.dry) << c.args.front();
    EXPECT_EQ(o.Value("url"), c.url) << c.args.front();
    EXPECT_EQ(o.Value("format"), c.format) << c.args.front();
    EXPECT_EQ(o.Value("port"), c.port) << c.args.front();
    EXPECT_EQ(o.Value("http"), c.http) << c.args.front();
  }
}

TEST(ParseFlags, ReportsMalformedOptions) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus"}, "unknown flag: --bogus"},
      {{"--bogus=1"}, "unknown flag: --bogus"},
      {{"-x"}, "unknown shorthand flag: 'x' in -x"},
      {{"-qx"}, "unknown shorthand flag: 'x' in -qx"},
      {{"--url"}, "flag needs an argument: --url"},
      {{"-u"}, "flag needs an argument: 'u' in -u"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"--=x"}, "bad flag syntax: --=x"},
      {{"--quiet=maybe"}, "invalid argument \"maybe\" for \"-q, --quiet\" flag: parsing \"maybe\": invalid syntax"},
      {{"-p", "80a"}, "invalid argument \"80a\" for \"-p, --port\" flag: parsing \"80a\": invalid syntax"},
      {{"--port=99999999999999999999"},
       "invalid argument \"99999999999999999999\" for \"-p, --port\" flag: parsing \"99999999999999999999\": value "
       "out of range"},
      {{"--http=yes"}, "invalid argument \"yes\" for \"--http\" flag: parsing \"yes\": invalid syntax"},
  };
  for (const auto& [args, message] : cases) {
    Options o;
    auto positional = ParseFlags(o.view, args);
    ASSERT_FALSE(positional) << args.front();
    EXPECT_EQ(positional.error().Text(), message);
  }
}

TEST(FlagConsumesNext, KnowsWhichOptionsTakeTheNextWord) {
  Options o;
  const std::vector<std::pair<std::string, bool>> cases = {
      {"--url", true}, {"--url=x", false}, {"--quiet", false}, {"-u", true}, {"-qu", true},      {"-uq", false},
      {"-q", false},   {"--bogus", false}, {"-z", false},      {"-", false}, {"--format", true}, {"-p", true},
  };
  for (const auto& [word, consumes] : cases) EXPECT_EQ(FlagConsumesNext(o.view, word), consumes) << word;
}

TEST(FlagUsages, AlignsNamesAndShowsDefaults) {
  Options o;
  EXPECT_EQ(FlagUsages(o.view.Local),
            "  -p, --port int   Port to listen on (default 8090)\n"
            "      --http       plain HTTP (default true)\n");
  EXPECT_EQ(FlagUsages(o.view.Inherited),
            "  -q, --quiet           suppress all human output\n"
            "  -d, --dry             dry run\n"
            "  -u, --url string      server URL\n"
            "  -f, --format string   format (default \"human\")\n");
  EXPECT_EQ(FlagUsages({}), "");
}

}  // namespace
}  // namespace dz::cli
