#include "cli/serve_command.h"

#include <gtest/gtest.h>

#include "core/i18n.h"
#include "core/startup.h"

namespace dz::cli {
namespace {

TEST(ServeCommand, HasItsEightOptionsInTheSessionGroup) {
  core::LoadClientCatalogue();
  Command root;
  root.Use = "davezuz";
  AddServeCommand(root);
  ASSERT_EQ(root.Commands().size(), 1u);
  Command& serve = *root.Commands().front();
  EXPECT_EQ(serve.Name(), "serve");
  EXPECT_EQ(serve.GroupID, "session");
  EXPECT_EQ(serve.Short, core::i18n::T("serve_short"));
  EXPECT_EQ(serve.Long, core::i18n::T("serve_long"));
  EXPECT_FALSE(serve.ArgCheck) << "positional words are accepted and ignored";

  struct Expected {
    std::string name;
    char shorthand;
    FlagKind kind;
    std::string def;
    std::string usage;
  };
  const std::vector<Expected> expected = {
      {"port", 'p', FlagKind::Int, "8090", "Port to listen on"},
      {"http", 0, FlagKind::Bool, "true", "Disable TLS and serve plain HTTP"},
      {"cert", 0, FlagKind::String, "", "TLS certificate file (PEM)"},
      {"key", 0, FlagKind::String, "", "TLS private key file (PEM)"},
      {"hosts", 0, FlagKind::String, "localhost,127.0.0.1",
       "Comma-separated hostnames/IPs for self-signed cert (when no cert/key provided)"},
      {"user", 0, FlagKind::String, "", "Basic auth username (optional)"},
      {"pass", 0, FlagKind::String, "", "Basic auth password (optional)"},
      {"read-only", 0, FlagKind::Bool, "false", "Serve in read-only mode (disable write methods)"},
  };
  const auto flags = serve.Flags().All();
  ASSERT_EQ(flags.size(), expected.size());
  for (std::size_t i = 0; i < flags.size(); ++i) {
    EXPECT_EQ(flags[i]->Name, expected[i].name);
    EXPECT_EQ(flags[i]->Shorthand, expected[i].shorthand) << expected[i].name;
    EXPECT_EQ(flags[i]->Kind, expected[i].kind) << expected[i].name;
    EXPECT_EQ(flags[i]->DefValue, expected[i].def) << expected[i].name;
    EXPECT_EQ(flags[i]->Usage, expected[i].usage) << expected[i].name;
  }
}

TEST(ServeCommand, HelpTextsNamePort8090AndTheRecordsInEveryLanguage) {
  core::LoadClientCatalogue();
  const std::string english = core::i18n::Tl("en", "serve_long");
  for (std::string_view language : core::i18n::SupportedLanguages) {
    for (const char* key : {"serve_short", "serve_long"}) {
      const std::string text = core::i18n::Tl(language, key);
      EXPECT_NE(text.find("8090"), std::string::npos) << language << " " << key << ": " << text;
      EXPECT_EQ(text.find("8080"), std::string::npos) << language << " " << key << ": " << text;
    }
    const std::string text = core::i18n::Tl(language, "serve_long");
    EXPECT_NE(text.find("xlsx, csv, json, yaml"), std::string::npos) << language << ": " << text;
    if (language != "en") {
      EXPECT_NE(text, english) << language << " has its own text";
    }
  }
}

}  // namespace
}  // namespace dz::cli
