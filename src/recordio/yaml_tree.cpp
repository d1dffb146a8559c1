#include "recordio/yaml_tree.h"

#include <sstream>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include "core/fmt.h"
#include "recordio/yaml_block_reader.h"

namespace dz::recordio {
namespace {

// Builds the tree from the parser's events; aliases take the node their anchor named.
class TreeBuilder : public YAML::EventHandler {
 public:
  explicit TreeBuilder(YamlTree& tree) : tree_(tree) {}

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    Attach(Add(YamlNode::Make(YamlNode::Type::Null, mark.line + 1), anchor));
  }

  void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override { Attach(anchors_.at(anchor)); }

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

  std::uint32_t Add(const YamlNode& node, YAML::anchor_t anchor) {
    const std::uint32_t index = tree_.add(node);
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
    tree_.setChildren(done.node, std::span(pending_).subspan(done.firstChild));
    pending_.resize(done.firstChild);
  }

  YamlTree& tree_;
  std::vector<std::uint32_t> anchors_;
  std::vector<OpenCollection> open_;
  std::vector<std::uint32_t> pending_;
};

}  // namespace

core::Result<YamlTree> ReadYamlTreeByEvents(std::string_view input) {
  try {
    std::istringstream stream{std::string(input)};
    YAML::Parser parser(stream);
    YamlTree tree;
    TreeBuilder builder(tree);
    parser.HandleNextDocument(builder);
    return tree;
  } catch (const YAML::Exception& e) {
    return core::Fail(core::Errorf("yaml: line %d: %s", e.mark.line + 1, e.msg));
  }
}

core::Result<YamlTree> ReadYamlTree(std::string_view input) {
  if (auto tree = ReadBlockYaml(input)) return std::move(*tree);
  return ReadYamlTreeByEvents(input);
}

}  // namespace dz::recordio
