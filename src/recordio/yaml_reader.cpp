/*
 * Reads a YAML document into a target described by TypeInfo. ReadYAMLInto checks that the input is
 * UTF-8, builds a YamlTree and walks it with a Reader that matches each node against the target's
 * kind. Wrong kinds, unknown keys and repeated keys become findings that do not stop the walk;
 * they are returned together at the end. Running out of visits, passing the build limit or meeting
 * a list that is too long ends the read at once with that error. Each node read or converted
 * spends one visit, which bounds how often aliased nodes can be read again.
 */
#include "recordio/yaml_reader.h"

#include <algorithm>
#include <cmath>
#include <ranges>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/fmt.h"
#include "core/terminal_text.h"
#include "core/types/yaml_scalar.h"
#include "recordio/key_plan.h"
#include "recordio/keyed_member.h"
#include "recordio/reading_place.h"
#include "recordio/table_limits.h"
#include "recordio/text_encoding.h"
#include "recordio/type_words.h"
#include "recordio/yaml_tree.h"

namespace dz::recordio {
namespace {

// Nodes a reading may visit, per byte of input; aliases may not multiply a small input beyond it.
constexpr std::size_t kVisitsPerByte = 20;
// The floor on the visit budget, so small inputs still get a workable one: a 1000-byte input gets
// max(100000, 20 * 1000) = 100000 visits.
constexpr std::size_t kMinVisits = 100000;
// The most findings an error lists in full; the rest are counted.
constexpr std::size_t kMaxFindings = 100;
// The most characters of a scalar a finding quotes.
constexpr std::size_t kQuotedCharacters = 200;

// Maps the tree's node type to the token kind the scalar helpers take; every type other than
// scalar, sequence and mapping reads as Null.
core::YamlToken::Kind TokenKind(const YamlNode& n) {
  switch (n.type) {
    case YamlNode::Type::Scalar:
      return core::YamlToken::Kind::Scalar;
    case YamlNode::Type::Sequence:
      return core::YamlToken::Kind::Sequence;
    case YamlNode::Type::Mapping:
      return core::YamlToken::Kind::Mapping;
    default:
      return core::YamlToken::Kind::Null;
  }
}

// Holds the state of one reading: remaining visits, the build account, the findings, the place in
// the target used in messages, and per-type key indexes.
class Reader {
  // The keys and values of a mapping node in document order.
  auto Pairs(const YamlNode& n) const {
    const auto links = tree_.children(n);
    return std::views::iota(std::size_t{0}, links.size() / 2) | std::views::transform([this, links](std::size_t i) {
             return std::pair<const YamlNode&, const YamlNode&>(tree_.at(links[2 * i]), tree_.at(links[2 * i + 1]));
           });
  }

 public:
  // A reader of `tree` that visits at most `visits` nodes and builds at most what `limit` allows
  // `inputBytes`.
  Reader(const YamlTree& tree, std::size_t visits, const BuildLimit& limit, std::size_t inputBytes)
      : tree_(tree), visitsLeft_(visits), account_(limit, inputBytes) {}

  // Counts the tree as built: it is held as long as the records made from it.
  core::Status ChargeTree() { return Charge(tree_.bytes()); }

  // Fills the value at `v` from node `n` by dispatching on the target's kind and recursing for
  // containers. A returned failure means the whole read stops. A node of the wrong kind only adds
  // a finding and returns success, leaving that target value as it was.
  core::Status Read(MutView v, const YamlNode& n) {
    if (visitsLeft_ == 0) return core::Fail(core::NewError("yaml: document contains excessive aliasing"));
    --visitsLeft_;
    const TypeInfo& t = *v.type;
    core::YamlToken token = TokenOf(n);
    token.place = &place_;
    // A null node empties the kinds that can be empty. Bool, number, String and Record targets are
    // left unchanged. Value kinds skip this branch and receive the null token themselves.
    if (token.kind == core::YamlToken::Kind::Null && t.kind != Kind::Value) {
      if (t.kind == Kind::Optional || t.kind == Kind::Ref || t.kind == Kind::List || t.kind == Kind::Map ||
          t.kind == Kind::Any) {
        t.clear(v.data);
      }
      return {};
    }
    switch (t.kind) {
      case Kind::Bool:
        if (const auto b = core::YamlBool(token)) {
          *static_cast<bool*>(v.data) = *b;
          return {};
        }
        return Mismatch(n, token, t);
      case Kind::Int:
        // Example: plain "3.0" fails YamlInt, but WholeNumber accepts it as 3; storeInt may still
        // refuse a value the target's width cannot hold.
        if (const auto i = WholeNumber(token); !i || !t.storeInt(v.data, *i)) return Mismatch(n, token, t);
        return {};
      case Kind::Uint:
        // YamlUint is tried first so values above the signed range still fit; otherwise a
        // non-negative whole number such as "7.0" is accepted.
        if (const auto u = core::YamlUint(token)) {
          if (!t.storeUint(v.data, *u)) return Mismatch(n, token, t);
          return {};
        }
        if (const auto i = WholeNumber(token); !i || *i < 0 || !t.storeUint(v.data, static_cast<std::uint64_t>(*i))) {
          return Mismatch(n, token, t);
        }
        return {};
      case Kind::Float:
        if (const auto f = core::YamlFloat(token)) {
          t.storeFloat(v.data, *f);
          return {};
        }
        return Mismatch(n, token, t);
      case Kind::String:
        if (token.kind != core::YamlToken::Kind::Scalar) return Mismatch(n, token, t);
        // The string's heap bytes are charged before the copy, so a string over the limit fails
        // without being built.
        if (auto st = Charge(TextHeapBytes(n.text.size())); !st) return st;
        *static_cast<std::string*>(v.data) = n.text;
        return {};
      case Kind::Value:
        return ReadValueType(v, n, token);
      case Kind::Record:
        if (token.kind != core::YamlToken::Kind::Mapping) return Mismatch(n, token, t);
        return ReadRecord(v, n);
      case Kind::Optional:
      case Kind::Ref:
        if (auto st = Charge(t.element().byteSize); !st) return st;
        return Read(BoxContent(v), n);
      case Kind::List:
        if (token.kind != core::YamlToken::Kind::Sequence) return Mismatch(n, token, t);
        t.listSetEmpty(v.data);
        // The count is checked before anything is charged or reserved, so an oversized list fails
        // with TooManyRecordsError rather than a build-limit error.
        if (tree_.children(n).size() > kMaxImportRecords) return core::Fail(TooManyRecordsError());
        // The whole list is charged before any element is built, and room made for it at once.
        if (auto st = Charge(tree_.children(n).size() * t.element().byteSize); !st) return st;
        t.listReserve(v.data, tree_.children(n).size());
        place_.EnterElements();
        for (const std::uint32_t item : tree_.children(n)) {
          if (auto st = Read(MutView{&t.element(), t.listAppend(v.data)}, tree_.at(item)); !st) return st;
        }
        place_.Leave();
        return {};
      case Kind::Map:
        if (token.kind != core::YamlToken::Kind::Mapping) return Mismatch(n, token, t);
        // With a repeated key the map is not read at all; UniqueKeys has already recorded each
        // repetition as a finding.
        if (!UniqueKeys(n)) return {};
        place_.EnterElements();
        for (const auto [key, value] : Pairs(n)) {
          // Each entry is charged for its key and element before it is emplaced.
          if (auto st = Charge(MapEntryBytes(key.text.size()) + t.element().byteSize); !st) return st;
          void* slot = t.mapEmplace(v.data, std::string(key.text));
          if (auto st = Read(MutView{&t.element(), slot}, value); !st) return st;
        }
        place_.Leave();
        return {};
      case Kind::Any: {
        auto tree = ToTree(n);
        if (!tree) return core::Fail(tree.error());
        *static_cast<nlohmann::json*>(v.data) = std::move(*tree);
        return {};
      }
    }
    return {};
  }

  // The findings collected so far as one error, or success when there are none.
  core::Status Findings() const {
    if (findings_.empty()) return {};
    std::string text = "yaml: unmarshal errors:";
    for (const std::string& line : findings_) text += "\n  " + line;
    // Example: with 130 findings, 100 are listed and the text ends with "… and 30 more".
    if (findingsLeft_ > 0) text += core::Sprintf("\n  … and %d more", findingsLeft_);
    return core::Fail(core::Error(std::move(text)));
  }

 private:
  static core::YamlToken TokenOf(const YamlNode& n) {
    core::YamlToken token;
    token.kind = TokenKind(n);
    if (token.kind == core::YamlToken::Kind::Scalar) {
      token.text = n.text;
      token.quoted = n.quoted;
    }
    return token;
  }

  // An integer scalar, or a float scalar with a whole value within the integer range.
  static std::optional<std::int64_t> WholeNumber(const core::YamlToken& token) {
    if (const auto i = core::YamlInt(token)) return i;
    const auto f = core::YamlFloat(token);
    // The bound 9.2e18 lies below the int64 maximum of about 9.22e18, so the cast stays in range;
    // 2.5 fails the trunc test.
    if (!f || std::trunc(*f) != *f || std::fabs(*f) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(*f);
  }

  // Counts `bytes` more as built.
  core::Status Charge(std::size_t bytes) { return account_.Charge(bytes); }

  // Records a finding; beyond kMaxFindings findings are only counted, since aliases can repeat
  // one finding without end.
  void AddFinding(std::string text) {
    if (findings_.size() < kMaxFindings) {
      findings_.push_back(std::move(text));
    } else {
      ++findingsLeft_;
    }
  }

  // Records the finding of a node of another kind than `target` takes: its line, what was found
  // and what was expected there.
  core::Status Mismatch(const YamlNode& n, const core::YamlToken& token, const TypeInfo& target) {
    // Returns success so the walk goes on past the mismatched node.
    AddFinding(
        core::Sprintf("line %d: %s", n.line, core::MismatchError(core::FoundYaml(token), place_.ExpectedType(target))));
    return {};
  }

  // Value kinds parse themselves through readYAML. A collection is first turned into a generic
  // tree, and the token points at it; that tree is local, so the pointer lasts only for the call.
  core::Status ReadValueType(MutView v, const YamlNode& n, core::YamlToken token) {
    nlohmann::json tree;
    if (token.kind == core::YamlToken::Kind::Mapping || token.kind == core::YamlToken::Kind::Sequence) {
      auto built = ToTree(n);
      if (!built) return core::Fail(built.error());
      tree = std::move(*built);
      token.tree = &tree;
    }
    return v.type->readYAML(v.data, token);
  }

  core::Status ReadRecord(MutView v, const YamlNode& n) {
    // As with maps, repeated keys leave the whole record unread.
    if (!UniqueKeys(n)) return {};
    const auto& index = IndexOf(*v.type);
    const auto& fields = KeyedFields(*v.type, Format::YAML);
    place_.EnterRecord(*v.type);
    for (const auto [key, value] : Pairs(n)) {
      const auto found = index.find(key.text);
      // An unknown key is recorded as a finding, and the remaining pairs are still read.
      if (found == index.end()) {
        AddFinding(core::Sprintf("line %d: %s", key.line, core::UnknownMemberError(key.text, RecordWords(*v.type))));
        continue;
      }
      place_.EnterMember(key.text);
      if (auto st = Read(KeyedMemberForWriting(v.data, fields[found->second]), value); !st) return st;
      place_.Leave();
    }
    place_.LeaveRecord();
    return {};
  }

  // Whether every key of a mapping is new in it; each repetition is recorded as a finding.
  bool UniqueKeys(const YamlNode& n) {
    // seenKeys_ is reused for each mapping. Its views point into the tree's text, which lives
    // longer than the Reader.
    seenKeys_.clear();
    bool unique = true;
    for (const auto [key, value] : Pairs(n)) {
      const auto [at, added] = seenKeys_.try_emplace(key.text, key.line);
      if (!added) {
        unique = false;
        AddFinding(core::Sprintf("line %d: mapping key %q already defined at line %d", key.line,
                                 core::Abbreviate(key.text, kQuotedCharacters), at->second));
      }
    }
    return unique;
  }

  // Builds the map from YAML key to position in KeyedFields once per record type and keeps it in
  // indexes_ for later records of that type.
  const std::unordered_map<std::string_view, std::size_t>& IndexOf(const TypeInfo& record) {
    auto [it, added] = indexes_.try_emplace(&record);
    if (added) {
      const auto& fields = KeyedFields(record, Format::YAML);
      for (std::size_t i = 0; i < fields.size(); ++i) it->second.emplace(fields[i].key, i);
    }
    return it->second;
  }

  // The generic value of a node: plain scalars resolved to null, integers, floats and booleans.
  core::Result<nlohmann::json> ToTree(const YamlNode& n) {
    // Shares the visit budget with Read, because Value and Any targets convert whole aliased
    // subtrees.
    if (visitsLeft_ == 0) return core::Fail(core::NewError("yaml: document contains excessive aliasing"));
    --visitsLeft_;
    // Every node, whatever its kind, is charged for a json value, a string header and its text.
    if (auto st = Charge(sizeof(nlohmann::json) + sizeof(std::string) + TextHeapBytes(n.text.size())); !st) {
      return core::Fail(st.error());
    }
    switch (n.type) {
      case YamlNode::Type::Scalar: {
        const core::YamlToken token = TokenOf(n);
        // Quoted scalars always stay strings. Plain ones try int, then uint, then float, then the
        // three spellings of each boolean: plain 42 becomes a number, while quoted "42" stays a
        // string.
        if (!token.quoted) {
          if (const auto i = core::YamlInt(token)) return nlohmann::json(*i);
          if (const auto u = core::YamlUint(token)) return nlohmann::json(*u);
          if (const auto f = core::YamlFloat(token)) return nlohmann::json(*f);
          static constexpr std::string_view kTrue[] = {"true", "True", "TRUE"};
          static constexpr std::string_view kFalse[] = {"false", "False", "FALSE"};
          if (std::ranges::find(kTrue, token.text) != std::end(kTrue)) return nlohmann::json(true);
          if (std::ranges::find(kFalse, token.text) != std::end(kFalse)) return nlohmann::json(false);
        }
        return nlohmann::json(std::string(n.text));
      }
      case YamlNode::Type::Sequence: {
        nlohmann::json out = nlohmann::json::array();
        for (const std::uint32_t item : tree_.children(n)) {
          auto value = ToTree(tree_.at(item));
          if (!value) return value;
          out.push_back(std::move(*value));
        }
        return out;
      }
      case YamlNode::Type::Mapping: {
        nlohmann::json out = nlohmann::json::object();
        // Called only for its findings; with a repeated key, the later value replaces the earlier
        // one in `out`.
        UniqueKeys(n);
        for (const auto [key, value] : Pairs(n)) {
          auto converted = ToTree(value);
          if (!converted) return converted;
          out[std::string(key.text)] = std::move(*converted);
        }
        return out;
      }
      default:
        // Null nodes and any other type become json null.
        return nlohmann::json(nullptr);
    }
  }

  const YamlTree& tree_;
  std::size_t visitsLeft_;
  BuildAccount account_;
  std::vector<std::string> findings_;
  // Findings past kMaxFindings, counted but not kept.
  std::size_t findingsLeft_ = 0;
  // The keys of the mapping UniqueKeys checks, with their lines.
  std::unordered_map<std::string_view, int> seenKeys_;
  // The key indexes built by IndexOf, one per record type.
  std::unordered_map<const TypeInfo*, std::unordered_map<std::string_view, std::size_t>> indexes_;
  ReadingPlace place_;
};

}  // namespace

core::Status ReadYAMLInto(MutView target, std::string_view input, const BuildLimit& limit) {
  if (auto st = RequireUTF8(input, "yaml"); !st) return st;
  const auto tree = ReadYamlTree(input);
  if (!tree) return core::Fail(tree.error());
  // An input with no document gives an empty tree and fails with EOF.
  if (tree->empty()) return core::Fail(core::NewError("EOF"));
  // The budget grows with input size: a 10000-byte input may make 200000 visits.
  Reader reader(*tree, std::max(kMinVisits, kVisitsPerByte * input.size()), limit, input.size());
  // Charging the tree first makes a tree already over the limit fail before any value is built.
  if (auto st = reader.ChargeTree(); !st) return st;
  if (auto st = reader.Read(target, tree->root()); !st) return st;
  // Any error that stops the read has already returned here; only findings remain.
  return reader.Findings();
}

}  // namespace dz::recordio
