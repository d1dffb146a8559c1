#include "cli/help.h"

#include <algorithm>
#include <vector>

#include "cli/command.h"
#include "core/fmt.h"
#include "core/unicode.h"

namespace dz::cli {

namespace {

// Command words are padded to at least this many columns in command lists.
constexpr std::size_t kMinNamePadding = 11;

// The subcommands that help lists: all but the hidden ones, in attach order.
std::vector<const Command*> VisibleCommands(const Command& cmd) {
  std::vector<const Command*> out;
  for (const auto& child : cmd.Commands()) {
    if (!child->Hidden) out.push_back(child.get());
  }
  return out;
}

// Text with every line indented by two blanks.
std::string Indent(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    out += "  ";
    out.append(text.substr(start, end - start));
    out += "\n";
    start = end + 1;
  }
  return out;
}

// Text without trailing white space.
std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// One line per command: the word padded to `width`, then its short help.
std::string CommandLines(const std::vector<const Command*>& commands, std::size_t width) {
  std::string out;
  for (const Command* c : commands) {
    const std::string name = c->Name();
    out += "  " + name;
    out.append(width - core::RuneCount(name) + 3, ' ');
    out += c->Short + "\n";
  }
  return out;
}

// The listed subcommands, under their group titles when the command has groups (every
// group's title is shown, also while no visible command names it).
std::string CommandSections(const Command& cmd, const std::vector<const Command*>& visible) {
  std::size_t width = kMinNamePadding;
  for (const Command* c : visible) width = std::max(width, core::RuneCount(c->Name()));
  if (cmd.Groups().empty()) return "\nAvailable Commands:\n" + CommandLines(visible, width);

  std::string out;
  for (const Group& group : cmd.Groups()) {
    std::vector<const Command*> members;
    std::ranges::copy_if(visible, std::back_inserter(members),
                         [&](const Command* c) { return c->GroupID == group.ID; });
    out += "\n" + group.Title + "\n" + CommandLines(members, width);
  }
  std::vector<const Command*> ungrouped;
  std::ranges::copy_if(visible, std::back_inserter(ungrouped), [](const Command* c) { return c->GroupID.empty(); });
  if (!ungrouped.empty()) out += "\nAdditional Commands:\n" + CommandLines(ungrouped, width);
  return out;
}

// The command's usage line: its parent's path, its Use text and a "[flags]" marker.
std::string UseLine(const Command& cmd) {
  std::string line = cmd.Parent() != nullptr ? cmd.Parent()->CommandPath() + " " + cmd.Use : cmd.Use;
  if (line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

// Edit distance between two texts, counted in bytes.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Visible subcommands of `cmd` whose word is close to `typed` (for "Did you mean this?").
std::vector<std::string> SuggestCommands(const Command& cmd, std::string_view typed) {
  const std::string lowered = core::ToLower(typed);
  std::vector<std::string> out;
  for (const Command* c : VisibleCommands(cmd)) {
    const std::string name = core::ToLower(c->Name());
    if (Distance(lowered, name) <= 2 || (!lowered.empty() && name.starts_with(lowered))) out.push_back(c->Name());
  }
  return out;
}

}  // namespace

std::string UsageText(const Command& cmd) {
  const std::vector<const Command*> visible = VisibleCommands(cmd);
  std::string out = "Usage:\n";
  if (cmd.Runnable()) out += "  " + UseLine(cmd) + "\n";
  if (!visible.empty()) out += "  " + cmd.CommandPath() + " [command]\n";
  if (!cmd.Aliases.empty()) {
    std::string names = cmd.Name();
    for (const auto& alias : cmd.Aliases) names += ", " + alias;
    out += "\nAliases:\n  " + names + "\n";
  }
  if (!cmd.Example.empty()) out += "\nExamples:\n" + Indent(TrimRight(cmd.Example));
  if (!visible.empty()) out += CommandSections(cmd, visible);

  const FlagView flags = cmd.AllFlags();
  if (!flags.Local.empty()) out += "\nFlags:\n" + FlagUsages(flags.Local);
  if (!flags.Inherited.empty()) out += "\nGlobal Flags:\n" + FlagUsages(flags.Inherited);
  if (!visible.empty()) {
    out += core::Sprintf("\nUse \"%s [command] --help\" for more information about a command.\n", cmd.CommandPath());
  }
  return out;
}

std::string HelpText(const Command& cmd) {
  const std::string_view text = TrimRight(cmd.Long.empty() ? cmd.Short : cmd.Long);
  std::string out;
  if (!text.empty()) out = std::string(text) + "\n\n";
  return out + UsageText(cmd);
}

core::Error UnknownCommandError(const Command& cmd, std::string_view word) {
  std::string text = core::Sprintf("unknown command %q for %q", word, cmd.CommandPath());
  const std::vector<std::string> suggestions = SuggestCommands(cmd, word);
  if (!suggestions.empty()) {
    text += "\n\nDid you mean this?\n";
    for (const auto& s : suggestions) text += "\t" + s + "\n";
  }
  return core::NewError(std::move(text));
}

}  // namespace dz::cli
