/*
 * Parses request bodies into an XmlNode tree with expat and writes such trees back out as XML.
 * TreeBuilder receives expat's callbacks and keeps a stack of open elements. It enforces a depth
 * limit and a budget of elements plus attributes, and it refuses any document type declaration.
 * Names reach it as a namespace URI and a local name joined by a blank, which SplitName separates.
 * AppendNode, InnerXml and AppendElement write explicit xmlns declarations instead of relying on
 * surrounding ones.
 */
#include "webdav/dav_xml.h"

#include <memory>

#include <expat.h>

#include "core/fmt.h"
#include "recordio/xml_writer.h"

namespace dz::webdav {

namespace {

// The namespace of the "xml:" prefix, which is never declared.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
// Separates the namespace URI from the local name in the names expat reports (URIs hold no blanks).
constexpr char kSeparator = ' ';

XmlName SplitName(std::string_view expanded) {
  // rfind splits at the last blank. A name with no blank is in no namespace.
  const std::size_t at = expanded.rfind(kSeparator);
  if (at == std::string_view::npos) return XmlName{"", std::string(expanded)};
  return XmlName{std::string(expanded.substr(0, at)), std::string(expanded.substr(at + 1))};
}

// Builds the node tree from expat's callbacks.
class TreeBuilder {
 public:
  TreeBuilder(int maxDepth, std::size_t maxItems) : maxDepth_(maxDepth), maxItems_(maxItems) {}

  core::Result<XmlNode> Run(std::string_view body) {
    // The unique_ptr frees the parser on every return path, and parser_ is valid only while Run
    // runs.
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreateNS("UTF-8", kSeparator),
                                                                        &XML_ParserFree);
    if (!parser) return core::Fail(core::NewError("xml: cannot create parser"));
    parser_ = parser.get();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &TreeBuilder::OnStart, &TreeBuilder::OnEnd);
    XML_SetCharacterDataHandler(parser_, &TreeBuilder::OnText);
    XML_SetStartDoctypeDeclHandler(parser_, &TreeBuilder::OnDoctype);
    // The whole body is parsed in one final call, so every callback runs before XML_Parse returns.
    if (XML_Parse(parser_, body.data(), static_cast<int>(body.size()), XML_TRUE) != XML_STATUS_OK) {
      // A stop from Stop also makes XML_Parse fail, and its own reason is reported instead of
      // expat's generic error.
      if (!failure_.empty()) return core::Fail(core::NewError("xml: " + failure_));
      return core::Fail(core::Errorf("xml: line %d: %s", static_cast<long long>(XML_GetCurrentLineNumber(parser_)),
                                     XML_ErrorString(XML_GetErrorCode(parser_))));
    }
    if (!root_) return core::Fail(core::NewError("xml: no element"));
    return std::move(*root_);
  }

 private:
  void Start(const XML_Char* name, const XML_Char** attributes) {
    if (!failure_.empty()) return;
    if (static_cast<int>(open_.size()) >= maxDepth_) return Stop("elements nested too deeply");
    std::size_t items = 1;
    for (const XML_Char** a = attributes; a[0]; a += 2) ++items;
    // The check compares against the remaining budget instead of adding, which avoids overflow,
    // and items_ never exceeds maxItems_. Example: with a budget of 10 and 8 used, an element with
    // two attributes needs 3 and is refused.
    if (items > maxItems_ - items_) return Stop("too many elements and attributes");
    items_ += items;
    XmlNode node;
    node.Name = SplitName(name);
    for (const XML_Char** a = attributes; a[0]; a += 2) node.Attributes.emplace_back(SplitName(a[0]), a[1]);
    // The first element becomes the root on the heap, so its address stays fixed while open_
    // points to it.
    if (open_.empty()) {
      root_ = std::make_unique<XmlNode>(std::move(node));
      open_.push_back(root_.get());
    } else {
      open_.back()->Children.push_back(std::move(node));
      open_.push_back(&open_.back()->Children.back());
    }
  }

  void End() {
    if (!open_.empty()) open_.pop_back();
  }

  void Text(std::string_view text) {
    if (open_.empty() || !failure_.empty()) return;
    auto& children = open_.back()->Children;
    // Expat may deliver one run of text in several callbacks, so appending to a trailing text node
    // keeps it as one node. Text outside the root is dropped.
    if (children.empty() || !children.back().IsText) {
      children.emplace_back();
      children.back().IsText = true;
    }
    children.back().Text.append(text);
  }

  void Stop(std::string reason) {
    failure_ = std::move(reason);
    // XML_FALSE makes the stop final, so XML_Parse returns an error instead of suspending.
    XML_StopParser(parser_, XML_FALSE);
  }

  static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    static_cast<TreeBuilder*>(self)->Start(name, attributes);
  }
  static void XMLCALL OnEnd(void* self, const XML_Char*) { static_cast<TreeBuilder*>(self)->End(); }
  static void XMLCALL OnText(void* self, const XML_Char* text, int length) {
    static_cast<TreeBuilder*>(self)->Text(std::string_view(text, static_cast<std::size_t>(length)));
  }
  static void XMLCALL OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    // Refusing the declaration at its start means the body can define no entity and no internal
    // subset.
    static_cast<TreeBuilder*>(self)->Stop("document type declarations are not accepted");
  }

  const int maxDepth_;
  const std::size_t maxItems_;
  // The elements and attributes read so far.
  std::size_t items_ = 0;
  XML_Parser parser_ = nullptr;
  std::unique_ptr<XmlNode> root_;
  // The elements open at the parse position; children vectors of open elements only grow at the
  // back, and an element is closed before its parent receives its next child, so these stay valid.
  std::vector<XmlNode*> open_;
  std::string failure_;
};

void AppendNode(std::string& out, const XmlNode& node, std::string_view defaultSpace) {
  if (node.IsText) {
    AppendEscaped(out, node.Text);
    return;
  }
  out += '<';
  out += node.Name.Local;
  // An element writes xmlns only when its namespace differs from the inherited one. An empty
  // namespace under a non-empty default writes xmlns="".
  if (node.Name.Space != defaultSpace) {
    out += " xmlns=\"";
    AppendEscaped(out, node.Name.Space);
    out += '"';
  }
  int prefixes = 0;
  for (const auto& [name, value] : node.Attributes) {
    out += ' ';
    if (name.Space == kXmlNamespace) {
      out += "xml:";
    } else if (!name.Space.empty()) {
      // Each namespaced attribute gets a fresh prefix (a0, a1 and so on) declared on the same
      // element. The xml namespace uses its built-in prefix.
      const std::string prefix = core::Sprintf("a%d", prefixes++);
      out += "xmlns:" + prefix + "=\"";
      AppendEscaped(out, name.Space);
      out += "\" " + prefix + ":";
    }
    out += name.Local;
    out += "=\"";
    AppendEscaped(out, value);
    out += '"';
  }
  if (node.Children.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  // Children inherit this element's namespace as their default.
  for (const XmlNode& child : node.Children) AppendNode(out, child, node.Name.Space);
  out += "</";
  out += node.Name.Local;
  out += '>';
}

}  // namespace

std::vector<const XmlNode*> XmlNode::Elements() const {
  std::vector<const XmlNode*> out;
  for (const XmlNode& child : Children) {
    if (!child.IsText) out.push_back(&child);
  }
  return out;
}

const XmlNode* XmlNode::Child(std::string_view space, std::string_view local) const {
  for (const XmlNode& child : Children) {
    if (child.Is(space, local)) return &child;
  }
  return nullptr;
}

std::string XmlNode::InnerText() const {
  if (IsText) return Text;
  std::string out;
  // Joins the text of all descendants in document order and skips the markup.
  for (const XmlNode& child : Children) out += child.InnerText();
  return out;
}

core::Result<XmlNode> ParseXml(std::string_view body, int maxDepth, std::size_t maxItems) {
  // XML_Parse takes an int length, so larger bodies are refused before the cast.
  if (body.size() > static_cast<std::size_t>(INT32_MAX)) return core::Fail(core::NewError("xml: body too large"));
  return TreeBuilder(maxDepth, maxItems).Run(body);
}

std::string InnerXml(const XmlNode& element, std::string_view defaultSpace) {
  std::string out;
  for (const XmlNode& child : element.Children) AppendNode(out, child, defaultSpace);
  return out;
}

void AppendElement(std::string& out, const XmlName& name, std::string_view content) {
  out += '<';
  out += name.Local;
  // The namespace is always declared, even when empty. `content` is inserted unescaped, so it must
  // already be XML.
  out += " xmlns=\"";
  AppendEscaped(out, name.Space);
  out += "\"";
  if (content.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  out += content;
  out += "</";
  out += name.Local;
  out += '>';
}

void AppendEscaped(std::string& out, std::string_view text) { recordio::AppendXMLText(out, text); }

}  // namespace dz::webdav
