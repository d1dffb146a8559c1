#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace dz::cli {

// The kinds of value an option carries.
enum class FlagKind { Bool, String, Int };

// One command-line option: its names, help text, default and current value (kept as text).
struct Flag {
  // The long name, used as "--name".
  std::string Name;
  // The one-letter form, used as "-n"; 0 when the option has none.
  char Shorthand = 0;
  // The help text.
  std::string Usage;
  // The kind of value.
  FlagKind Kind = FlagKind::String;
  // The default value as text.
  std::string DefValue;
  // The current value as text (the default until the command line sets it).
  std::string Value;
  // Whether the command line set the value.
  bool Changed = false;
};

// The options one command declares, in declaration order.
class FlagSet {
 public:
  // Declares a boolean option.
  Flag& Bool(std::string name, char shorthand, bool def, std::string usage);
  // Declares a text option.
  Flag& String(std::string name, char shorthand, std::string def, std::string usage);
  // Declares an integer option.
  Flag& Int(std::string name, char shorthand, std::int64_t def, std::string usage);

  // The option with this long name, or nullptr.
  Flag* Lookup(std::string_view name) const;
  // The option with this one-letter form, or nullptr.
  Flag* LookupShorthand(char shorthand) const;
  // Every option in declaration order.
  std::vector<Flag*> All() const;

 private:
  Flag& Add(Flag flag);
  std::vector<std::unique_ptr<Flag>> flags_;
};

// Stores `text` as the option's value after checking it fits the option's kind.
core::Status SetFlagValue(Flag& flag, std::string_view text);

// Reads a boolean the way option values are read ("1", "t", "true", "False", ...).
core::Result<bool> ParseBoolText(std::string_view text);

// Reads a decimal 64-bit integer option value.
core::Result<std::int64_t> ParseIntText(std::string_view text);

// The options a command accepts: its own first, then the persistent ones it inherits.
struct FlagView {
  // The command's own options, persistent ones first.
  std::vector<Flag*> Local;
  // The persistent options of its ancestors, nearest first.
  std::vector<Flag*> Inherited;

  // The option with this long name among all of them, or nullptr.
  Flag* Lookup(std::string_view name) const;
  // The option with this one-letter form among all of them, or nullptr.
  Flag* LookupShorthand(char shorthand) const;
};

// Parses option syntax (--name=v, --name v, -n v, -nv, -n=v, clustered booleans, "--")
// over `args`; sets the options it meets and gives the remaining positional words in order.
core::Result<std::vector<std::string>> ParseFlags(const FlagView& view, const std::vector<std::string>& args);

// Whether `word` is an option that takes the following word as its value.
bool FlagConsumesNext(const FlagView& view, std::string_view word);

// The help lines of these options, aligned in two columns (empty text for no options).
std::string FlagUsages(const std::vector<Flag*>& flags);

}  // namespace dz::cli
