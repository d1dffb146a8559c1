#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace dz::recordio {

// One node of a read YAML document.
struct YamlNode {
  enum class Type : std::uint8_t { Null, Scalar, Sequence, Mapping };
  Type type = Type::Null;
  // Whether a scalar was written quoted or tagged as a text.
  bool quoted = false;
  // The 1-based line where the node starts.
  int line = 0;
  // The text of a scalar; empty for other nodes.
  std::string_view text;
  // Where the node's children start in the tree's child list, and how many there are: the items
  // of a sequence, or the keys and values of a mapping in turn.
  std::uint32_t first = 0;
  std::uint32_t count = 0;

  // A node of `type` starting at `line`; collections get their children later.
  static YamlNode Make(Type type, int line, std::string_view text = {}, bool quoted = false) {
    YamlNode node;
    node.type = type;
    node.quoted = quoted;
    node.line = line;
    node.text = text;
    return node;
  }
};

// The nodes of one YAML document; node 0 is the document's root. Aliases share the node of their
// anchor, so the tree may hold cycles.
class YamlTree {
 public:
  // Whether the input held no document.
  bool empty() const { return nodes_.empty(); }
  // The root node; the tree must not be empty.
  const YamlNode& root() const { return nodes_.front(); }
  // The node at `index`.
  const YamlNode& at(std::uint32_t index) const { return nodes_[index]; }
  // The children of `node` as node indexes.
  std::span<const std::uint32_t> children(const YamlNode& node) const {
    return std::span(children_).subspan(node.first, node.count);
  }

  // Adds a node and returns its index.
  std::uint32_t add(const YamlNode& node) {
    nodes_.push_back(node);
    return static_cast<std::uint32_t>(nodes_.size() - 1);
  }
  // Gives the node at `index` the children `list`.
  void setChildren(std::uint32_t index, std::span<const std::uint32_t> list) {
    nodes_[index].first = static_cast<std::uint32_t>(children_.size());
    nodes_[index].count = static_cast<std::uint32_t>(list.size());
    children_.insert(children_.end(), list.begin(), list.end());
  }
  // Stores a scalar text the tree owns; the view stays valid as long as the tree.
  std::string_view keep(std::string text) {
    keptTextBytes_ += text.size();
    return texts_.emplace_back(std::move(text));
  }
  // The bytes the tree takes in memory: the room of its nodes and child lists and the texts it keeps.
  std::size_t bytes() const {
    return nodes_.capacity() * sizeof(YamlNode) + children_.capacity() * sizeof(std::uint32_t) +
           texts_.size() * sizeof(std::string) + keptTextBytes_;
  }
  // Prepares room for about `nodes` nodes.
  void reserve(std::size_t nodes) {
    nodes_.reserve(nodes);
    children_.reserve(nodes);
  }

 private:
  std::vector<YamlNode> nodes_;
  std::vector<std::uint32_t> children_;
  std::deque<std::string> texts_;
  std::size_t keptTextBytes_ = 0;
};

// How much a document may stand for with every alias expanded, so aliases cannot make a small
// input cost gigabytes to walk. The measure counts one per node and one per byte of scalar text.
struct YamlLimits {
  // The measure allowed per byte of input.
  std::uint64_t expandedPerByte = 20;
  // The measure every input may reach, however short.
  std::uint64_t minExpanded = 100000;
};

// The deepest nesting of collections a document may have with every alias expanded.
inline constexpr std::uint32_t kMaxYamlDepth = 1000;

// Reads the first YAML document of `input` into a tree; scalar texts may point into `input`.
// Input without a document gives an empty tree; malformed input fails with "yaml: line N: ...".
// A document that exceeds `limits` or kMaxYamlDepth, or holds an alias to a node that contains
// it, fails with "yaml: <reason>": the tree is free of cycles and cheap to walk in full.
core::Result<YamlTree> ReadYamlTree(std::string_view input, const YamlLimits& limits = {});

// Reads the first document through the general YAML parser; the same contract as ReadYamlTree.
core::Result<YamlTree> ReadYamlTreeByEvents(std::string_view input, const YamlLimits& limits = {});

}  // namespace dz::recordio
