#include "client/config_yaml.h"

#include <cmath>

#include "core/fmt.h"
#include "core/types/yaml_scalar.h"
#include "core/unicode.h"
#include "recordio/yaml_tree.h"
#include "recordio/yaml_writer.h"

namespace dz::client {

namespace {

using nlohmann::json;

constexpr int kIndentStep = 4;

// The longest key, in bytes as written, that the reader takes on one line with its value.
constexpr std::size_t kMaxImplicitKey = 1024;

// Whether a key can stand unquoted: simple characters only and no word YAML would read otherwise.
bool IsPlainKey(std::string_view key) {
  if (key.empty() || recordio::PlainScalarReadsAsOtherType(key)) return false;
  const char first = key.front();
  if (!(std::isalpha(static_cast<unsigned char>(first)) || first == '_')) return false;
  for (const char c : key) {
    const auto u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == '/')) return false;
  }
  return true;
}

// A double-quoted YAML text; control characters are escaped. Bytes that are not UTF-8 stay as
// they are: the reader keeps them so, while an escape would read back as another character.
std::string Quote(std::string_view s) {
  std::string out = "\"";
  while (!s.empty()) {
    std::size_t size = 0;
    const char32_t r = core::DecodeRune(s, size);
    if (r == core::kRuneError && size == 1) {
      out.push_back(s.front());
    } else if (r == U'"') {
      out += "\\\"";
    } else if (r == U'\\') {
      out += "\\\\";
    } else if (r == U'\n') {
      out += "\\n";
    } else if (r == U'\t') {
      out += "\\t";
    } else if (r == U'\r') {
      out += "\\r";
    } else if (r < 0x20 || r == 0x7F || r == 0x85 || r == 0x2028 || r == 0x2029) {
      out += core::Sprintf("\\u%04x", static_cast<unsigned>(r));
    } else {
      out.append(s.substr(0, size));
    }
    s.remove_prefix(size);
  }
  return out + "\"";
}

std::string Key(const std::string& key) { return IsPlainKey(key) ? key : Quote(key); }

// The one-line form of a scalar or an empty collection.
std::string Scalar(const json& v) {
  switch (v.type()) {
    case json::value_t::string:
      return Quote(v.get_ref<const std::string&>());
    case json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case json::value_t::null:
      return "null";
    case json::value_t::number_float: {
      const double d = v.get<double>();
      if (std::isnan(d)) return ".nan";
      if (std::isinf(d)) return d > 0 ? ".inf" : "-.inf";
      return v.dump();
    }
    case json::value_t::object:
      return "{}";
    case json::value_t::array:
      return "[]";
    default:
      return v.dump();
  }
}

bool IsBlock(const json& v) { return (v.is_object() || v.is_array()) && !v.empty(); }

void EmitBlock(const json& v, int indent, std::string& out);

// A sequence item: "- " then the value; a nested collection starts on the item's line.
void EmitItem(const json& item, int indent, std::string& out) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  if (!IsBlock(item)) {
    out += pad + "- " + Scalar(item) + "\n";
    return;
  }
  std::string nested;
  EmitBlock(item, indent + 2, nested);
  out += pad + "- " + nested.substr(static_cast<std::size_t>(indent) + 2);
}

void EmitBlock(const json& v, int indent, std::string& out) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  if (v.is_array()) {
    for (const auto& item : v) EmitItem(item, indent, out);
    return;
  }
  for (const auto& [key, value] : v.items()) {
    const std::string written = Key(key);
    // A longer key goes on a line of its own, marked as an explicit key.
    if (written.size() > kMaxImplicitKey) {
      out += pad + "? " + written + "\n" + pad + ":";
    } else {
      out += pad + written + ":";
    }
    if (IsBlock(value)) {
      out += "\n";
      EmitBlock(value, indent + kIndentStep, out);
    } else {
      out.append(" ").append(Scalar(value)).append("\n");
    }
  }
}

// Reading stands for at most this much per byte of the file (see recordio::YamlLimits): a sound
// configuration file needs about two, so aliases cannot make it cost much more than its size.
constexpr recordio::YamlLimits kConfigYamlLimits{.expandedPerByte = 4, .minExpanded = 10000};

// A plain scalar as a setting: a number or boolean (as record YAML resolves them) only when the
// writer gives that value back as the same text; any other spelling ("0123", which would read as
// octal, "0x10", "1e3", "True", digits beyond 64 bits) stays the text it is, since every setting
// is read as text.
json PlainScalar(std::string_view text) {
  const core::YamlToken token{.kind = core::YamlToken::Kind::Scalar, .text = text};
  json typed;
  if (const auto i = core::YamlInt(token)) {
    typed = *i;
  } else if (core::YamlTag(token) == "!!bool") {
    typed = *core::YamlBool(token);
  } else if (const auto f = core::YamlFloat(token)) {
    typed = *f;
  } else {
    return std::string(text);
  }
  return Scalar(typed) == text ? typed : json(std::string(text));
}

// The settings tree of a node; mapping keys lower-cased, a later key replacing an earlier one. A
// key's bytes that are no UTF-8 stay as they are, as the writer keeps them: replaced, two such
// keys would become one and the next write would store another key.
core::Result<json> ToTree(const recordio::YamlTree& tree, const recordio::YamlNode& node) {
  using Type = recordio::YamlNode::Type;
  switch (node.type) {
    case Type::Null:
      return json(nullptr);
    case Type::Scalar:
      return node.quoted ? json(std::string(node.text)) : PlainScalar(node.text);
    case Type::Sequence: {
      json arr = json::array();
      for (const std::uint32_t item : tree.children(node)) {
        auto v = ToTree(tree, tree.at(item));
        if (!v) return v;
        arr.push_back(std::move(*v));
      }
      return arr;
    }
    case Type::Mapping: {
      json obj = json::object();
      const auto links = tree.children(node);
      for (std::size_t i = 0; i + 1 < links.size(); i += 2) {
        const recordio::YamlNode& key = tree.at(links[i]);
        if (key.type != Type::Scalar)
          return core::Fail(core::Errorf("yaml: line %d: mapping key is not a scalar", key.line));
        auto v = ToTree(tree, tree.at(links[i + 1]));
        if (!v) return v;
        obj[core::ToLowerKeepingBytes(key.text)] = std::move(*v);
      }
      return obj;
    }
  }
  return json(nullptr);
}

}  // namespace

std::string EmitConfigYaml(const nlohmann::json& tree) {
  if (!IsBlock(tree)) return Scalar(tree) + "\n";
  std::string out;
  EmitBlock(tree, 0, out);
  return out;
}

core::Result<nlohmann::json> ParseConfigYaml(std::string_view text) {
  if (text.size() > kMaxConfigYamlBytes)
    return core::Fail(core::Errorf("yaml: the file is larger than %d bytes", kMaxConfigYamlBytes));
  auto tree = recordio::ReadYamlTree(text, kConfigYamlLimits);
  if (!tree) return core::Fail(tree.error());
  if (tree->empty() || tree->root().type == recordio::YamlNode::Type::Null) return nlohmann::json::object();
  if (tree->root().type != recordio::YamlNode::Type::Mapping)
    return core::Fail(core::NewError("yaml: the document is not a mapping"));
  return ToTree(*tree, tree->root());
}

core::Result<std::string> EmitReadableConfigYaml(const nlohmann::json& tree) {
  std::string text = EmitConfigYaml(tree);
  if (text.size() > kMaxConfigYamlBytes) {
    return core::Fail(
        core::Errorf("the settings would take %d bytes, more than the %d bytes a configuration file may have",
                     text.size(), kMaxConfigYamlBytes));
  }
  // Written text is compared rather than trees, so that values such as NaN compare as they read.
  auto back = ParseConfigYaml(text);
  if (!back) return core::Fail(core::Errorf("the settings would not read back: %w", back.error()));
  if (EmitConfigYaml(*back) != text) return core::Fail(core::NewError("the settings would not read back as they are"));
  return text;
}

}  // namespace dz::client
