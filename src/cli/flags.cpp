/*
 * Holds command options and turns command-line words into their values. FlagSet owns its options
 * on the heap, so the pointers that FlagView gathers from several sets stay valid as sets grow.
 * ParseFlags walks the words, hands option words to ParseLong or ParseShort, and collects the rest
 * as positional. Every value goes through SetFlagValue, which checks it against the option's kind
 * and stores normalised text. FlagConsumesNext applies the same value rules, so the command-word
 * walk can skip value words. FlagUsages renders the aligned option lines for help.
 */
#include "cli/flags.h"

#include <algorithm>
#include <charconv>

#include "core/fmt.h"
#include "core/types/number_parse.h"
#include "core/unicode.h"

namespace dz::cli {

namespace {

// "-q, --quiet" or "--since": how an option is named in value errors.
std::string DisplayName(const Flag& flag) {
  // Sprintf gets the letter as a one-character string, so a flag named quiet with shorthand q
  // reads "-q, --quiet".
  if (flag.Shorthand != 0) return core::Sprintf("-%s, --%s", std::string(1, flag.Shorthand), flag.Name);
  return "--" + flag.Name;
}

// The value word shown after an option in help ("string", "int"; none for booleans).
std::string_view VarName(FlagKind kind) {
  switch (kind) {
    case FlagKind::String:
      return "string";
    case FlagKind::Int:
      return "int";
    case FlagKind::Bool:
      break;
  }
  return "";
}

// The "(default ...)" suffix of a help line; empty when the default is the kind's zero value.
std::string DefaultSuffix(const Flag& flag) {
  switch (flag.Kind) {
    case FlagKind::String:
      // %q quotes the default, so a default of json shows as (default "json").
      return flag.DefValue.empty() ? "" : core::Sprintf(" (default %q)", flag.DefValue);
    case FlagKind::Int:
      // Int defaults are stored through std::to_string, so a zero default is exactly "0".
      return flag.DefValue == "0" ? "" : core::Sprintf(" (default %s)", flag.DefValue);
    case FlagKind::Bool:
      // Bool defaults are stored as "true" or "false", so only a true default is shown.
      return flag.DefValue == "true" ? " (default true)" : "";
  }
  return "";
}

// A quoted one-letter option form as the error texts show it ('x').
std::string QuoteShorthand(char c) {
  std::string quoted(1, '\'');
  quoted.push_back(c);
  quoted.push_back('\'');
  return quoted;
}

// Parses one long-form word ("--name" or "--name=value") and maybe the word after it.
core::Status ParseLong(const FlagView& view, const std::vector<std::string>& args, std::size_t& i) {
  const std::string& word = args[i];
  // The caller only passes words that start with "--", so skipping two characters leaves the name
  // and any value.
  const std::string_view body = std::string_view(word).substr(2);
  // Rejects words such as "---x" and "--=v"; a bare "--" is handled by ParseFlags before reaching
  // here.
  if (body.empty() || body.front() == '-' || body.front() == '=') {
    return core::Fail(core::Errorf("bad flag syntax: %s", word));
  }
  const std::size_t eq = body.find('=');
  // With no '=', eq is npos and the whole body is the name. "--since=2025" gives name "since" and
  // value "2025", while "--since=" sets an empty value.
  const std::string_view name = body.substr(0, eq);
  Flag* flag = view.Lookup(name);
  if (flag == nullptr) return core::Fail(core::Errorf("unknown flag: --%s", name));
  if (eq != std::string_view::npos) return SetFlagValue(*flag, body.substr(eq + 1));
  // A boolean option without '=' is set to true and never takes the next word, so "--help false"
  // leaves "false" as a positional word.
  if (flag->Kind == FlagKind::Bool) return SetFlagValue(*flag, "true");
  if (i + 1 >= args.size()) return core::Fail(core::Errorf("flag needs an argument: %s", word));
  // The next word is taken as the value even when it begins with '-'.
  return SetFlagValue(*flag, args[++i]);
}

// Parses one short-form word ("-q", "-qd", "-fjson", "-f=json", "-f json") and maybe the word after it.
core::Status ParseShort(const FlagView& view, const std::vector<std::string>& args, std::size_t& i) {
  const std::string& word = args[i];
  const std::string_view letters = std::string_view(word).substr(1);
  // Letters are read left to right: "-qd" sets two booleans, and "-fjson" gives f the value "json"
  // when f takes a value.
  for (std::size_t j = 0; j < letters.size(); ++j) {
    const char c = letters[j];
    Flag* flag = view.LookupShorthand(c);
    if (flag == nullptr) {
      return core::Fail(core::Errorf("unknown shorthand flag: %s in -%s", QuoteShorthand(c), letters));
    }
    const std::string_view rest = letters.substr(j + 1);
    // A '=' right after a letter hands the rest to that option, boolean or not, so "-q=false"
    // turns q off.
    if (!rest.empty() && rest.front() == '=') return SetFlagValue(*flag, rest.substr(1));
    if (flag->Kind == FlagKind::Bool) {
      // A boolean letter is set to true and the loop moves on to the next letter of the cluster.
      if (auto st = SetFlagValue(*flag, "true"); !st) return st;
      continue;
    }
    // The first value-taking letter takes the rest of the word as its value, ending the cluster.
    if (!rest.empty()) return SetFlagValue(*flag, rest);
    if (i + 1 >= args.size()) {
      return core::Fail(core::Errorf("flag needs an argument: %s in -%s", QuoteShorthand(c), letters));
    }
    return SetFlagValue(*flag, args[++i]);
  }
  return {};
}

}  // namespace

Flag& FlagSet::Add(Flag flag) {
  // Each option starts at its default, with Changed still false.
  flag.Value = flag.DefValue;
  // Each option is held through unique_ptr, so its address survives push_back. Pointers in a
  // FlagView and the returned reference stay valid.
  flags_.push_back(std::make_unique<Flag>(std::move(flag)));
  return *flags_.back();
}

Flag& FlagSet::Bool(std::string name, char shorthand, bool def, std::string usage) {
  return Add(Flag{std::move(name), shorthand, std::move(usage), FlagKind::Bool, def ? "true" : "false", "", false});
}

Flag& FlagSet::String(std::string name, char shorthand, std::string def, std::string usage) {
  return Add(Flag{std::move(name), shorthand, std::move(usage), FlagKind::String, std::move(def), "", false});
}

Flag& FlagSet::Int(std::string name, char shorthand, std::int64_t def, std::string usage) {
  return Add(Flag{std::move(name), shorthand, std::move(usage), FlagKind::Int, std::to_string(def), "", false});
}

// Names are not checked for duplicates on Add; the first option added under a name wins the
// lookup.
Flag* FlagSet::Lookup(std::string_view name) const {
  for (const auto& f : flags_) {
    if (f->Name == name) return f.get();
  }
  return nullptr;
}

Flag* FlagSet::LookupShorthand(char shorthand) const {
  for (const auto& f : flags_) {
    // Shorthand 0 means no one-letter form, so looking up 0 never matches.
    if (f->Shorthand != 0 && f->Shorthand == shorthand) return f.get();
  }
  return nullptr;
}

std::vector<Flag*> FlagSet::All() const {
  std::vector<Flag*> out;
  out.reserve(flags_.size());
  for (const auto& f : flags_) out.push_back(f.get());
  return out;
}

core::Result<bool> ParseBoolText(std::string_view text) {
  if (const auto value = core::ParseBoolWord(text)) return *value;
  return core::Fail(core::Errorf("parsing %q: invalid syntax", text));
}

core::Result<std::int64_t> ParseIntText(std::string_view text) {
  std::string_view digits = text;
  // std::from_chars rejects a leading '+', so it is dropped first; "+42" gives 42, and a lone "+"
  // leaves nothing and fails as invalid syntax.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Range is tested first so that "99999999999999999999" reports out of range rather than invalid
  // syntax.
  if (ec == std::errc::result_out_of_range) return core::Fail(core::Errorf("parsing %q: value out of range", text));
  // Trailing characters fail too: "12x" stops parsing before 'x', so end falls short of the text's
  // end.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    return core::Fail(core::Errorf("parsing %q: invalid syntax", text));
  }
  return value;
}

core::Status SetFlagValue(Flag& flag, std::string_view text) {
  // String values are stored exactly as given; the two other kinds are replaced by a canonical
  // form below, so "+007" for an int is stored as "7".
  std::string normalised(text);
  if (flag.Kind == FlagKind::Bool) {
    auto b = ParseBoolText(text);
    if (!b) return core::Fail(core::Errorf("invalid argument %q for %q flag: %v", text, DisplayName(flag), b.error()));
    normalised = *b ? "true" : "false";
  } else if (flag.Kind == FlagKind::Int) {
    auto n = ParseIntText(text);
    if (!n) return core::Fail(core::Errorf("invalid argument %q for %q flag: %v", text, DisplayName(flag), n.error()));
    normalised = std::to_string(*n);
  }
  flag.Value = std::move(normalised);
  // Changed is set even when the new value equals the default.
  flag.Changed = true;
  return {};
}

Flag* FlagView::Lookup(std::string_view name) const {
  // Local options are searched before inherited ones, so a nearer command's option hides an
  // ancestor's option of the same name.
  for (const auto* list : {&Local, &Inherited}) {
    for (Flag* f : *list) {
      if (f->Name == name) return f;
    }
  }
  return nullptr;
}

Flag* FlagView::LookupShorthand(char shorthand) const {
  for (const auto* list : {&Local, &Inherited}) {
    for (Flag* f : *list) {
      if (f->Shorthand != 0 && f->Shorthand == shorthand) return f;
    }
  }
  return nullptr;
}

core::Result<std::vector<std::string>> ParseFlags(const FlagView& view, const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") {
      // A "--" word ends option parsing; it is dropped and every word after it is positional, even
      // words that begin with '-'.
      positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    core::Status st;
    if (word.starts_with("--")) {
      st = ParseLong(view, args, i);
    } else if (word.size() > 1 && word.front() == '-') {
      st = ParseShort(view, args, i);
    } else {
      positional.push_back(word);
    }
    // st stays a success for positional words; the first option error stops the whole parse.
    if (!st) return core::Fail(st.error());
  }
  return positional;
}

bool FlagConsumesNext(const FlagView& view, std::string_view word) {
  if (word.starts_with("--")) {
    const std::string_view body = word.substr(2);
    // A "--name=value" word carries its value inside, so the next word stays free.
    if (body.find('=') != std::string_view::npos) return false;
    const Flag* flag = view.Lookup(body);
    // An unknown name counts as taking no value, so the walk does not skip the next word.
    return flag != nullptr && flag->Kind != FlagKind::Bool;
  }
  if (word.size() < 2 || word.front() != '-') return false;
  // In a cluster the first option that takes a value takes the rest of the word, or the next word.
  const std::string_view letters = word.substr(1);
  for (std::size_t j = 0; j < letters.size(); ++j) {
    const Flag* flag = view.LookupShorthand(letters[j]);
    // An unknown letter also counts as taking no value.
    if (flag == nullptr) return false;
    // A value-taking letter takes the next word only when it is the cluster's last letter: "-qf"
    // does, "-fjson" does not.
    if (flag->Kind != FlagKind::Bool) return j + 1 == letters.size();
  }
  return false;
}

std::string FlagUsages(const std::vector<Flag*>& flags) {
  std::vector<std::string> heads;
  std::size_t width = 0;
  for (const Flag* f : flags) {
    // Options without a shorthand are padded by six blanks, the width of "  -x, ", so all long
    // names line up.
    std::string head =
        f->Shorthand != 0 ? core::Sprintf("  -%s, --%s", std::string(1, f->Shorthand), f->Name) : "      --" + f->Name;
    if (const auto var = VarName(f->Kind); !var.empty()) head.append(" ").append(var);
    // RuneCount counts characters rather than bytes, so names with non-ASCII characters still
    // align.
    width = std::max(width, core::RuneCount(head));
    heads.push_back(std::move(head));
  }
  std::string out;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    out += heads[i];
    // Each head is padded to the widest plus three blanks: with "  -h, --help" (12) and "
    // --since string" (20), help gets 11 blanks and since gets 3.
    out.append(width - core::RuneCount(heads[i]) + 3, ' ');
    out += flags[i]->Usage + DefaultSuffix(*flags[i]) + "\n";
  }
  return out;
}

}  // namespace dz::cli
