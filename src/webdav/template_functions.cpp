/*
 * Supplies the helper functions that page templates call by name. templateFunctions builds a table
 * of lambdas once; each lambda checks the count and type of its JSON arguments with WantArgs or
 * TextArg. It then calls the typed function (dict, badgeClass, noBlanks or url_for) and turns the
 * result back into JSON.
 */
#include "webdav/template_functions.h"

#include "core/fmt.h"

namespace dz::webdav {
namespace {

// Fails unless exactly `want` arguments came, and the message gives both counts, for example "want
// 1 got 2".
core::Status WantArgs(std::string_view name, std::span<const nlohmann::json> args, std::size_t want) {
  if (args.size() == want) return {};
  return core::Fail(core::Errorf("wrong number of args for %s: want %d got %d", name, want, args.size()));
}

// The text argument of a one-text function.
core::Result<std::string> TextArg(std::string_view name, std::span<const nlohmann::json> args) {
  if (auto st = WantArgs(name, args, 1); !st) return core::Fail(st.error());
  if (!args[0].is_string()) return core::Fail(core::Errorf("%s: argument must be a text", name));
  return args[0].get<std::string>();
}

}  // namespace

core::Result<nlohmann::json> dict(std::span<const nlohmann::json> values) {
  // An odd count would leave a key without a value; the arguments "a", 1 give {"a":1}.
  if (values.size() % 2 != 0) return core::Fail(core::NewError("invalid dict call"));
  nlohmann::json out = nlohmann::json::object();
  for (std::size_t i = 0; i < values.size(); i += 2) {
    if (!values[i].is_string()) return core::Fail(core::NewError("dict keys must be strings"));
    out[values[i].get<std::string>()] = values[i + 1];
  }
  return out;
}

std::string_view badgeClass(core::Severity severity) {
  switch (severity.Value()) {
    case 1:
      return "bg-success";
    case 2:
      return "bg-primary";
    case 3:
      return "bg-warning text-dark";
    case 4:
      return "bg-danger";
    default:
      return "bg-light text-dark";
  }
}

// Only the space character is removed: "a b\tc" becomes "ab\tc".
std::string noBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != ' ') out += c;
  return out;
}

std::string url_for(std::string_view text) { return std::string(text); }

const std::map<std::string, TemplateFunction, std::less<>>& templateFunctions() {
  // The function-local static is built on the first call, and the language guards its
  // initialization against concurrent first calls.
  static const std::map<std::string, TemplateFunction, std::less<>> table = {
      {"dict", [](std::span<const nlohmann::json> args) { return dict(args); }},
      {"badgeClass",
       [](std::span<const nlohmann::json> args) -> core::Result<nlohmann::json> {
         if (auto st = WantArgs("badgeClass", args, 1); !st) return core::Fail(st.error());
         // Only an integer JSON value is accepted; it becomes a Severity, and numbers outside 1 to
         // 4 yield the light badge.
         if (!args[0].is_number_integer()) return core::Fail(core::NewError("badgeClass: value reports no severity"));
         return std::string(badgeClass(core::Severity(args[0].get<int>())));
       }},
      {"noBlanks",
       [](std::span<const nlohmann::json> args) -> core::Result<nlohmann::json> {
         auto text = TextArg("noBlanks", args);
         if (!text) return core::Fail(text.error());
         return noBlanks(*text);
       }},
      {"url_for",
       [](std::span<const nlohmann::json> args) -> core::Result<nlohmann::json> {
         auto text = TextArg("url_for", args);
         if (!text) return core::Fail(text.error());
         return url_for(*text);
       }},
  };
  return table;
}

}  // namespace dz::webdav
