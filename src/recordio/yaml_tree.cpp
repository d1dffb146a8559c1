#include "recordio/yaml_tree.h"

#include <algorithm>
#include <sstream>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include "core/fmt.h"
#include "recordio/yaml_block_reader.h"
#include "recordio/yaml_nesting.h"

namespace dz::recordio {
namespace {

// Thrown by the tree builder when a document exceeds a limit; carries the reason.
struct LimitExceeded {
  const char* reason;
};

// Builds the tree from the parser's events; aliases take the node their anchor named. Aliases
// let a small input stand for a huge or endless document, so the builder refuses an alias to a
// node that contains it, a document whose expanded measure (see YamlLimits) would pass
// `maxExpanded`, and one nested deeper than kMaxYamlDepth once expanded.
class TreeBuilder : public YAML::EventHandler {
 public:
  TreeBuilder(YamlTree& tree, std::uint64_t maxExpanded) : tree_(tree), maxExpanded_(maxExpanded) {}

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    Attach(Add(YamlNode::Make(YamlNode::Type::Null, mark.line + 1), anchor));
  }

  void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override {
    const std::uint32_t node = anchors_.at(anchor);
    if (size_[node].expanded == 0) throw LimitExceeded{"alias refers to a node that contains it"};
    Attach(node);
  }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    const bool quoted = tag == "!" || tag == "tag:yaml.org,2002:str";
    Attach(Add(YamlNode::Make(YamlNode::Type::Scalar, mark.line + 1, tree_.keep(value), quoted), anchor));
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    Open(YamlNode::Type::Sequence, mark, anchor);
  }
  void OnSequenceEnd() override { Close(); }

  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    Open(YamlNode::Type::Mapping, mark, anchor);
  }
  void OnMapEnd() override { Close(); }

 private:
  struct OpenCollection {
    std::uint32_t node;
    std::size_t firstChild;
  };

  // How large a node is with every alias below it expanded; zero while a collection is open.
  struct ExpandedSize {
    std::uint64_t expanded = 0;
    std::uint32_t depth = 0;
  };

  std::uint32_t Add(const YamlNode& node, YAML::anchor_t anchor) {
    const std::uint32_t index = tree_.add(node);
    size_.push_back(node.type == YamlNode::Type::Sequence || node.type == YamlNode::Type::Mapping
                        ? ExpandedSize{}
                        : ExpandedSize{1 + node.text.size(), 1});
    if (anchor != YAML::NullAnchor) {
      if (anchors_.size() <= anchor) anchors_.resize(anchor + 1);
      anchors_[anchor] = index;
    }
    return index;
  }

  void Attach(std::uint32_t node) {
    if (!open_.empty()) pending_.push_back(node);
  }

  void Open(YamlNode::Type type, const YAML::Mark& mark, YAML::anchor_t anchor) {
    const std::uint32_t node = Add(YamlNode::Make(type, mark.line + 1), anchor);
    Attach(node);
    open_.push_back({node, pending_.size()});
  }

  void Close() {
    const OpenCollection done = open_.back();
    open_.pop_back();
    ExpandedSize total{1, 1};
    for (const std::uint32_t child : std::span(pending_).subspan(done.firstChild)) {
      total.expanded += size_[child].expanded;
      total.depth = std::max(total.depth, size_[child].depth + 1);
      if (total.expanded > maxExpanded_) throw LimitExceeded{"document contains excessive aliasing"};
    }
    if (total.depth > kMaxYamlDepth) throw LimitExceeded{"document nested too deeply"};
    size_[done.node] = total;
    tree_.setChildren(done.node, std::span(pending_).subspan(done.firstChild));
    pending_.resize(done.firstChild);
  }

  YamlTree& tree_;
  const std::uint64_t maxExpanded_;
  std::vector<ExpandedSize> size_;
  std::vector<std::uint32_t> anchors_;
  std::vector<OpenCollection> open_;
  std::vector<std::uint32_t> pending_;
};

}  // namespace

core::Result<YamlTree> ReadYamlTreeByEvents(std::string_view input, const YamlLimits& limits) {
  // The general parser scans a flow collection whole before it tells of its first node, so that
  // deep nesting is refused before the parser sees it.
  if (YamlNestsDeeperThan(input, kMaxYamlDepth)) return core::Fail(core::NewError("yaml: document nested too deeply"));
  try {
    std::istringstream stream{std::string(input)};
    YAML::Parser parser(stream);
    YamlTree tree;
    TreeBuilder builder(tree, std::max(limits.minExpanded, limits.expandedPerByte * input.size()));
    parser.HandleNextDocument(builder);
    return tree;
  } catch (const YAML::Exception& e) {
    return core::Fail(core::Errorf("yaml: line %d: %s", e.mark.line + 1, e.msg));
  } catch (const LimitExceeded& e) {
    return core::Fail(core::Errorf("yaml: %s", e.reason));
  }
}

core::Result<YamlTree> ReadYamlTree(std::string_view input, const YamlLimits& limits) {
  // The block reader reads no aliases and nests at most a few hundred levels: what it reads
  // stands for little more than the input itself.
  if (auto tree = ReadBlockYaml(input)) return std::move(*tree);
  return ReadYamlTreeByEvents(input, limits);
}

}  // namespace dz::recordio
