// Build-time converter: reads catalogue YAML files (key → language → text) and writes a C++
// source that defines one function giving them as an embedded, read-only table, so the program
// parses no YAML when it starts. A file that is not valid YAML, or an entry that is not a mapping
// of language codes to texts, stops the build with a message naming the file and the line.
//
// Usage: catalogue_table <output.cpp> <function name> [file.yaml ...]

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Text {
  std::string language;
  std::string text;
};

struct Entry {
  std::string key;
  std::vector<Text> texts;
};

struct File {
  std::string name;
  std::vector<Entry> entries;
};

// A fault in one input file; the message already names the place.
struct InputError {
  std::string message;
};

std::string Where(const std::string& path, const YAML::Mark& mark) {
  if (mark.is_null()) return path;
  return path + ":" + std::to_string(mark.line + 1) + ":" + std::to_string(mark.column + 1);
}

// The scalar text of a node that must be a text (a plain ~, null or empty value is none).
std::string ScalarText(const YAML::Node& node, const std::string& path, const std::string& what) {
  if (node.IsNull()) throw InputError{Where(path, node.Mark()) + ": " + what + " is empty or null, not a text"};
  if (!node.IsScalar()) throw InputError{Where(path, node.Mark()) + ": " + what + " is not a text"};
  return node.Scalar();
}

File ReadFile(const std::string& path) {
  File file;
  file.name = std::filesystem::path(path).filename().string();
  YAML::Node root;
  try {
    root = YAML::LoadFile(path);
  } catch (const YAML::Exception& e) {
    throw InputError{Where(path, e.mark) + ": not valid YAML: " + e.msg};
  }
  if (root.IsNull()) return file;
  if (!root.IsMap()) throw InputError{Where(path, root.Mark()) + ": the top level is not a mapping of keys"};
  std::set<std::string> keys;
  for (const auto& item : root) {
    Entry entry;
    entry.key = ScalarText(item.first, path, "a key");
    if (!keys.insert(entry.key).second) {
      throw InputError{Where(path, item.first.Mark()) + ": key '" + entry.key + "' occurs twice"};
    }
    const YAML::Node& value = item.second;
    if (!value.IsMap()) {
      throw InputError{Where(path, value.Mark()) + ": the value of key '" + entry.key +
                       "' is not a mapping of language codes to texts"};
    }
    std::set<std::string> languages;
    for (const auto& text : value) {
      Text t;
      t.language = ScalarText(text.first, path, "the language code of key '" + entry.key + "'");
      if (!languages.insert(t.language).second) {
        throw InputError{Where(path, text.first.Mark()) + ": key '" + entry.key + "' has language '" + t.language +
                         "' twice"};
      }
      t.text = ScalarText(text.second, path, "the '" + t.language + "' text of key '" + entry.key + "'");
      entry.texts.push_back(std::move(t));
    }
    file.entries.push_back(std::move(entry));
  }
  return file;
}

// A C++ string-view literal for any bytes: octal escapes for control bytes, quotes and backslashes.
std::string Literal(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (b < 0x20 || b == 0x7F) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%03o", b);
      out += buf;
    } else {
      out.push_back(c);
    }
  }
  return out + "\"sv";
}

std::string Generate(const std::vector<File>& files, const std::string& function) {
  std::ostringstream texts;
  std::ostringstream entries;
  std::ostringstream table;
  std::size_t textCount = 0;
  std::size_t entryCount = 0;
  for (const File& file : files) {
    table << "    {" << Literal(file.name) << ", ";
    table << (file.entries.empty()
                  ? "{}"
                  : "{kEntries + " + std::to_string(entryCount) + ", " + std::to_string(file.entries.size()) + "}")
          << "},\n";
    for (const Entry& entry : file.entries) {
      entries << "    {" << Literal(entry.key) << ", ";
      entries << (entry.texts.empty()
                      ? "{}"
                      : "{kTexts + " + std::to_string(textCount) + ", " + std::to_string(entry.texts.size()) + "}")
              << "},\n";
      for (const Text& t : entry.texts) texts << "    {" << Literal(t.language) << ", " << Literal(t.text) << "},\n";
      textCount += entry.texts.size();
    }
    entryCount += file.entries.size();
  }
  std::ostringstream out;
  out << "// Generated at build time from the catalogue files; do not edit.\n"
      << "#include \"core/catalogue_files.h\"\n\n"
      << "using namespace std::string_view_literals;\n\n"
      << "namespace dz::core::i18n {\n\n"
      << "namespace {\n";
  if (textCount > 0) out << "constexpr CatalogueText kTexts[] = {\n" << texts.str() << "};\n";
  if (entryCount > 0) out << "constexpr CatalogueEntry kEntries[] = {\n" << entries.str() << "};\n";
  if (!files.empty()) out << "constexpr CatalogueFile kFiles[] = {\n" << table.str() << "};\n";
  out << "}  // namespace\n\n"
      << "CatalogueFileSet " << function << "() { return " << (files.empty() ? "{}" : "kFiles") << "; }\n\n"
      << "}  // namespace dz::core::i18n\n";
  return out.str();
}

// Writes `content` to `path` through a temporary file, leaving an unchanged file untouched.
bool WriteIfChanged(const std::string& path, const std::string& content) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream old;
      old << in.rdbuf();
      if (old.str() == content) return true;
    }
  }
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: catalogue_table <output.cpp> <function name> [file.yaml ...]\n";
    return 2;
  }
  std::vector<std::string> paths(argv + 3, argv + argc);
  std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
    return std::filesystem::path(a).filename().string() < std::filesystem::path(b).filename().string();
  });
  std::vector<File> files;
  try {
    for (const std::string& path : paths) files.push_back(ReadFile(path));
  } catch (const InputError& e) {
    std::cerr << "catalogue error: " << e.message << "\n";
    return 1;
  }
  if (!WriteIfChanged(argv[1], Generate(files, argv[2]))) {
    std::cerr << "catalogue error: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
