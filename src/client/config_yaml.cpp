#include "client/config_yaml.h"

#include <charconv>
#include <cmath>
#include <regex>

#include <yaml-cpp/yaml.h>

#include "core/fmt.h"
#include "core/unicode.h"
#include "recordio/yaml_writer.h"

namespace dz::client {

namespace {

using nlohmann::json;

constexpr int kIndentStep = 4;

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

// A double-quoted YAML text; control characters and invalid UTF-8 bytes are escaped.
std::string Quote(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  while (!s.empty()) {
    std::size_t size = 0;
    const char32_t r = core::DecodeRune(s, size);
    if (r == core::kRuneError && size == 1) {
      const auto b = static_cast<unsigned char>(s.front());
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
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
    case json::value_t::string: return Quote(v.get_ref<const std::string&>());
    case json::value_t::boolean: return v.get<bool>() ? "true" : "false";
    case json::value_t::null: return "null";
    case json::value_t::number_float: {
      const double d = v.get<double>();
      if (std::isnan(d)) return ".nan";
      if (std::isinf(d)) return d > 0 ? ".inf" : "-.inf";
      return v.dump();
    }
    case json::value_t::object: return "{}";
    case json::value_t::array: return "[]";
    default: return v.dump();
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
    if (IsBlock(value)) {
      out += pad + Key(key) + ":\n";
      EmitBlock(value, indent + kIndentStep, out);
    } else {
      out += pad + Key(key) + ": " + Scalar(value) + "\n";
    }
  }
}

// Resolves a plain scalar the way YAML's core schema does.
json ResolvePlain(const std::string& s) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return nullptr;
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  static const std::regex kInt("[-+]?[0-9]+");
  static const std::regex kFloat(R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?)");
  if (std::regex_match(s, kInt)) {
    std::int64_t n = 0;
    const char* begin = s.data() + (s.front() == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), n);
    if (ec == std::errc() && end == s.data() + s.size()) return n;
    return s;
  }
  if (std::regex_match(s, kFloat)) return std::strtod(s.c_str(), nullptr);
  if (s == ".inf" || s == "+.inf" || s == ".Inf" || s == ".INF") return HUGE_VAL;
  if (s == "-.inf" || s == "-.Inf" || s == "-.INF") return -HUGE_VAL;
  if (s == ".nan" || s == ".NaN" || s == ".NAN") return std::nan("");
  return s;
}

core::Result<json> ToTree(const YAML::Node& node) {
  switch (node.Type()) {
    case YAML::NodeType::Undefined:
    case YAML::NodeType::Null: return json(nullptr);
    case YAML::NodeType::Scalar: {
      const std::string& text = node.Scalar();
      const std::string& tag = node.Tag();
      if (tag == "?" || (tag.starts_with("tag:yaml.org,2002:") && tag != "tag:yaml.org,2002:str")) {
        return ResolvePlain(text);
      }
      return json(text);
    }
    case YAML::NodeType::Sequence: {
      json arr = json::array();
      for (const auto& item : node) {
        auto v = ToTree(item);
        if (!v) return v;
        arr.push_back(std::move(*v));
      }
      return arr;
    }
    case YAML::NodeType::Map: {
      json obj = json::object();
      for (const auto& entry : node) {
        if (!entry.first.IsScalar()) return core::Fail(core::NewError("yaml: mapping key is not a scalar"));
        auto v = ToTree(entry.second);
        if (!v) return v;
        obj[core::ToLower(entry.first.Scalar())] = std::move(*v);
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
  YAML::Node doc;
  try {
    doc = YAML::Load(std::string(text));
  } catch (const YAML::Exception& e) {
    return core::Fail(core::Errorf("yaml: %s", e.what()));
  }
  if (doc.IsNull() || !doc.IsDefined()) return nlohmann::json::object();
  if (!doc.IsMap()) return core::Fail(core::NewError("yaml: the document is not a mapping"));
  try {
    return ToTree(doc);
  } catch (const YAML::Exception& e) {
    return core::Fail(core::Errorf("yaml: %s", e.what()));
  }
}

}  // namespace dz::client
