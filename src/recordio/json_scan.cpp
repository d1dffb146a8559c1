/*
 * Finds where JSON values end and where a top-level array's parts lie, using a light scan that
 * follows only string quotes and bracket depth and never checks scalars. StringEnd and SkipSpace
 * serve JSONValueEnd, which JSONArrayScanner uses to find each element. JSONArraySeparators drives
 * the scanner over a whole text, and JSONArrayElements cuts the elements out between the positions
 * it returns.
 */
#include "recordio/json_scan.h"

#include <cstring>
#include <limits>

namespace dz::recordio {
namespace {

// One past the quote that closes the string whose opening quote is at `open`, or npos.
std::size_t StringEnd(std::string_view s, std::size_t open) {
  std::size_t at = open + 1;
  while (at < s.size()) {
    const void* found = std::memchr(s.data() + at, '"', s.size() - at);
    if (found == nullptr) return std::string_view::npos;
    const std::size_t quote = static_cast<const char*>(found) - s.data();
    std::size_t backslashes = 0;
    while (quote - backslashes > open + 1 && s[quote - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return quote + 1;
    at = quote + 1;
  }
  return std::string_view::npos;
}

std::size_t SkipSpace(std::string_view s, std::size_t at) {
  while (at < s.size() && IsJSONSpace(s[at])) ++at;
  return at;
}

}  // namespace

std::size_t JSONValueEnd(std::string_view s, std::size_t start) {
  std::size_t depth = 0;
  std::size_t at = start;
  while (at < s.size()) {
    const char c = s[at];
    switch (c) {
      case '"':
        at = StringEnd(s, at);
        // A string at depth 0 is the whole value. Inside brackets the scan resumes past its
        // closing quote, which is why continue skips the ++at.
        if (at == std::string_view::npos || depth == 0) return at;
        continue;
      case '{':
      case '[':
        ++depth;
        break;
      case '}':
      case ']':
        // A closer at depth 0 ends a scalar just before it. If the value itself starts with a
        // closer, the result is start, which the scanner reports as Malformed.
        if (depth == 0) return at;
        if (--depth == 0) return at + 1;
        break;
      default:
        // Only at depth 0 is a scalar being read, so whitespace, ',' or ':' ends it there; inside
        // brackets they are passed over.
        if (depth == 0 && (IsJSONSpace(c) || c == ',' || c == ':')) return at;
    }
    ++at;
  }
  return std::string_view::npos;
}

std::string_view FirstJSONValue(std::string_view s) {
  const std::size_t start = SkipSpace(s, 0);
  const std::size_t end = JSONValueEnd(s, start);
  return end == std::string_view::npos ? s.substr(start) : s.substr(start, end - start);
}

JSONArrayScanner::Step JSONArrayScanner::Next(std::string_view text, std::size_t& at) {
  at = SkipSpace(text, at);
  // After Close the scanner also gives More, so further calls find nothing.
  if (at == text.size() || expect_ == Expect::Done) return {};
  const std::size_t begin = at;
  switch (expect_) {
    case Expect::Open:
      if (text[at] != '[') return {Token::Malformed, begin, begin};
      ++at;
      expect_ = Expect::FirstElement;
      return {Token::Open, begin, at};
    case Expect::FirstElement:
    case Expect::Element: {
      // ']' is taken only in place of a first element. After a comma it reaches JSONValueEnd,
      // which returns at itself, so "[1,]" is Malformed.
      if (expect_ == Expect::FirstElement && text[at] == ']') {
        ++at;
        expect_ = Expect::Done;
        return {Token::Close, begin, at};
      }
      const std::size_t end = JSONValueEnd(text, at);
      // The element has not fully arrived, so at stays on its first byte and the next call rescans
      // it with more text.
      if (end == std::string_view::npos) return {};
      if (end == at) return {Token::Malformed, begin, begin};
      at = end;
      expect_ = Expect::Separator;
      return {Token::Element, begin, end};
    }
    case Expect::Separator:
      if (text[at] != ',' && text[at] != ']') return {Token::Malformed, begin, begin};
      ++at;
      expect_ = text[begin] == ',' ? Expect::Element : Expect::Done;
      return {text[begin] == ',' ? Token::Comma : Token::Close, begin, at};
    case Expect::Done:
      break;
  }
  return {};
}

std::optional<std::vector<std::uint32_t>> JSONArraySeparators(std::string_view s) {
  // Positions are stored in 32 bits, so a longer text is refused rather than cut short.
  if (s.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  JSONArrayScanner scanner;
  std::vector<std::uint32_t> separators;
  bool elements = false;
  for (std::size_t at = 0;;) {
    const JSONArrayScanner::Step step = scanner.Next(s, at);
    switch (step.token) {
      // The whole text is given here, so More means the array never closed.
      case JSONArrayScanner::Token::More:
      case JSONArrayScanner::Token::Malformed:
        return std::nullopt;
      case JSONArrayScanner::Token::Element:
        elements = true;
        break;
      case JSONArrayScanner::Token::Close:
        // An empty array records no ']' and keeps its '[' alone, so JSONArrayElements yields no
        // element.
        if (elements) separators.push_back(static_cast<std::uint32_t>(step.begin));
        return separators;
      case JSONArrayScanner::Token::Open:
      case JSONArrayScanner::Token::Comma:
        separators.push_back(static_cast<std::uint32_t>(step.begin));
        break;
    }
  }
}

std::optional<std::vector<std::string_view>> JSONArrayElements(std::string_view s) {
  const auto separators = JSONArraySeparators(s);
  if (!separators) return std::nullopt;
  std::vector<std::string_view> elements;
  // The '[' is always recorded, so the size minus one cannot wrap.
  elements.reserve(separators->size() - 1);
  for (std::size_t i = 0; i + 1 < separators->size(); ++i) {
    // For "[1, 2]" the separators are 0, 2 and 5, which give the elements "1" and " 2".
    const std::size_t begin = (*separators)[i] + 1;
    elements.push_back(s.substr(begin, (*separators)[i + 1] - begin));
  }
  return elements;
}

}  // namespace dz::recordio
