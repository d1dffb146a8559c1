#include "recordio/yaml_nesting.h"

#include <vector>

namespace dz::recordio {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

class NestingScan {
 public:
  NestingScan(std::string_view input, std::size_t maxDepth) : text_(input), max_(maxDepth) {}

  bool TooDeep() {
    while (at_ < text_.size() && !tooDeep_) {
      if (flow_ > 0) {
        Flow();
      } else {
        BlockLine();
      }
    }
    return tooDeep_;
  }

 private:
  std::size_t LineEnd(std::size_t from) const {
    const std::size_t end = text_.find('\n', from);
    return end == std::string_view::npos ? text_.size() : end;
  }

  void Deeper(std::size_t levels) {
    if (levels > max_) tooDeep_ = true;
  }

  // One line in block context: the nodes that open on it, one inside another.
  void BlockLine() {
    const std::size_t end = LineEnd(at_);
    std::size_t i = at_;
    while (i < end && text_[i] == ' ') ++i;
    const std::size_t indent = i - at_;
    const std::size_t rest = i;
    at_ = end + 1;
    const bool blank = rest == end || text_[rest] == '\r' || text_[rest] == '#';
    if (blockScalarIndent_ != kNone) {
      if (blank || indent > blockScalarIndent_) return;
      blockScalarIndent_ = kNone;
    }
    if (blank) return;
    while (!open_.empty() && open_.back() >= indent) open_.pop_back();
    for (;;) {
      open_.push_back(i - (rest - indent));
      Deeper(open_.size());
      const char c = text_[i];
      if ((c == '-' || c == '?') && (i + 1 == end || IsBlank(text_[i + 1]) || text_[i + 1] == '\r')) {
        i = SkipBlanks(i + 1, end);
        if (i == end || text_[i] == '#' || text_[i] == '\r') return;
        continue;
      }
      if (c == '&' || c == '!') {
        // An anchor or tag before the node: the node itself follows it.
        while (i < end && !IsBlank(text_[i])) ++i;
        i = SkipBlanks(i, end);
        open_.pop_back();
        if (i == end || text_[i] == '#' || text_[i] == '\r') return;
        continue;
      }
      if (c == '[' || c == '{') {
        flow_ = 1;
        at_ = i + 1;
        return;
      }
      if (c == '|' || c == '>') {
        blockScalarIndent_ = indent;
        return;
      }
      std::size_t key = kNone;
      if (c == '"' || c == '\'') {
        const std::size_t close = QuoteEnd(i, end);
        if (close == kNone) return;
        const std::size_t after = SkipBlanks(close, end);
        if (after < end && text_[after] == ':') key = after;
      } else {
        key = PlainKeyEnd(i, end);
      }
      if (key == kNone) return;
      i = SkipBlanks(key + 1, end);
      if (i == end || text_[i] == '#' || text_[i] == '\r') return;
    }
  }

  // Flow context: brackets open and close collections until the outermost one closes.
  void Flow() {
    bool tokenStart = true;
    while (at_ < text_.size() && flow_ > 0 && !tooDeep_) {
      const char c = text_[at_];
      if (c == '#' && tokenStart) {
        at_ = LineEnd(at_);
        continue;
      }
      if ((c == '"' || c == '\'') && tokenStart) {
        const std::size_t close = QuoteEnd(at_, text_.size());
        at_ = close == kNone ? text_.size() : close;
        tokenStart = false;
        continue;
      }
      if (c == '[' || c == '{') {
        ++flow_;
        // The outermost collection is the block node that opened it.
        Deeper(open_.size() - 1 + flow_);
      } else if (c == ']' || c == '}') {
        --flow_;
      }
      tokenStart = c == '[' || c == '{' || c == ',' || c == ':' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
      ++at_;
    }
    if (flow_ == 0) {
      // Whatever follows the collection on its line opens nothing more.
      at_ = LineEnd(at_) + 1;
    }
  }

  // The first position from `i` on that is no blank, at most `end`.
  std::size_t SkipBlanks(std::size_t i, std::size_t end) const {
    while (i < end && IsBlank(text_[i])) ++i;
    return i;
  }

  // The position after the quoted scalar that starts at `open`, or kNone when it does not end
  // before `end`.
  std::size_t QuoteEnd(std::size_t open, std::size_t end) const {
    const char quote = text_[open];
    for (std::size_t i = open + 1; i < end; ++i) {
      if (quote == '"' && text_[i] == '\\') {
        ++i;
      } else if (text_[i] == quote) {
        if (quote == '\'' && i + 1 < end && text_[i + 1] == '\'') {
          ++i;
        } else {
          return i + 1;
        }
      }
    }
    return kNone;
  }

  // The position of the ":" that ends a plain key starting at `from`, or kNone when the line
  // holds a plain value instead (or a comment starts first).
  std::size_t PlainKeyEnd(std::size_t from, std::size_t end) const {
    for (std::size_t i = from; i < end; ++i) {
      if (text_[i] == '#' && i > from && IsBlank(text_[i - 1])) return kNone;
      if (text_[i] == ':' && (i + 1 == end || IsBlank(text_[i + 1]) || text_[i + 1] == '\r')) return i;
    }
    return kNone;
  }

  std::string_view text_;
  std::size_t max_;
  std::size_t at_ = 0;
  // The columns of the block nodes open at the current line.
  std::vector<std::size_t> open_;
  std::size_t flow_ = 0;
  // Inside a block scalar: the indentation of the line that started it.
  std::size_t blockScalarIndent_ = kNone;
  bool tooDeep_ = false;
};

}  // namespace

bool YamlNestsDeeperThan(std::string_view input, std::size_t maxDepth) {
  return NestingScan(input, maxDepth).TooDeep();
}

}  // namespace dz::recordio
