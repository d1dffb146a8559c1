#include "recordio/type_words.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "core/fmt.h"

namespace dz::recordio {
namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The plural of a phrase whose last word is its noun: "geo point" gives "geo points", "entry"
// "entries", "address" "addresses"; a word that ends in another "s" ("notes") stays.
std::string Plural(std::string phrase) {
  const auto endsWith = [&](std::string_view tail) { return phrase.ends_with(tail); };
  if (endsWith("ss") || endsWith("x") || endsWith("z") || endsWith("ch") || endsWith("sh")) return phrase + "es";
  if (endsWith("s")) return phrase;
  if (phrase.size() >= 2 && phrase.back() == 'y' &&
      std::string_view("aeiou").find(phrase[phrase.size() - 2]) == std::string_view::npos) {
    phrase.pop_back();
    return phrase + "ies";
  }
  return phrase + "s";
}

// `noun` ("whole number"), followed by the range of a whole number of `bits` bits unless it is a
// signed 64-bit one.
std::string WithWholeRange(std::string_view noun, bool isSigned, int bits) {
  if (isSigned) {
    if (bits >= 64) return std::string(noun);
    const std::int64_t max = (std::int64_t{1} << (bits - 1)) - 1;
    return core::Sprintf("%s from %d to %d", noun, -max - 1, max);
  }
  const std::uint64_t max = bits >= 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
  return core::Sprintf("%s from 0 to %d", noun, max);
}

// `noun` ("number"), followed by the range of a float of 32 bits.
std::string WithFloatRange(std::string_view noun, int bits) {
  if (bits >= 64) return std::string(noun);
  const float max = std::numeric_limits<float>::max();
  return core::Sprintf("%s from %v to %v", noun, -max, max);
}

std::string Words(const TypeInfo& type, bool plural) {
  switch (type.kind) {
    case Kind::Bool:
      return plural ? "true or false values" : std::string(core::kTrueOrFalse);
    case Kind::Int:
    case Kind::Uint:
      return WithWholeRange(plural ? "whole numbers" : "whole number", type.kind == Kind::Int, type.bits);
    case Kind::Float:
      return WithFloatRange(plural ? "numbers" : "number", type.bits);
    case Kind::String:
      return plural ? "texts" : "text";
    case Kind::Value:
      return std::string(plural ? type.noun.many : type.noun.one);
    case Kind::Record:
      return plural ? Plural(RecordWords(type)) : RecordWords(type);
    case Kind::Optional:
    case Kind::Ref:
      return Words(type.element(), plural);
    case Kind::List:
      return (plural ? "lists of " : "list of ") + Words(type.element(), true);
    case Kind::Map:
      return (plural ? "objects of " : "object of ") + Words(type.element(), true);
    case Kind::Any:
      return plural ? "values" : "value";
  }
  std::unreachable();
}

}  // namespace

std::string WholeNumberWords(bool isSigned, int bits) { return WithWholeRange("whole number", isSigned, bits); }

std::string NumberWords(int bits) { return WithFloatRange("number", bits); }

std::string KindWords(const TypeInfo& type) { return Words(type, false); }

std::string RecordWords(const TypeInfo& record) {
  const std::string_view name = ShortTypeName(record);
  std::string words;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // A new word starts at a capital after a small letter or digit, and at the last capital of a
    // run of capitals that a small letter follows ("KVStore").
    const bool startsWord = i > 0 && IsUpper(c) &&
                            (IsLower(name[i - 1]) || IsDigit(name[i - 1]) ||
                             (IsUpper(name[i - 1]) && i + 1 < name.size() && IsLower(name[i + 1])));
    if (startsWord || c == '_') {
      if (!words.empty() && words.back() != ' ') words.push_back(' ');
      if (c == '_') continue;
    }
    words.push_back(IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return words;
}

}  // namespace dz::recordio
