/*
 * Parses a restricted, single-pass subset of block-style YAML into a YamlTree, and returns nullopt
 * for anything outside it. PlainBytes screens the raw bytes first. BlockReader then walks the
 * input line by line, with pos_, end_, next_ and indent_ describing the current line, and recurses
 * through Node, Sequence and Mapping by indentation column. Each node is added to the tree when it
 * is met and its index is pushed on pending_; when a collection ends, Close makes the pending
 * indices after its base into its children. Scalars stay on one line: plain, single-quoted, or
 * double-quoted with a fixed set of escapes.
 */
#include "recordio/yaml_block_reader.h"

#include <cstring>
#include <string>
#include <vector>

namespace dz::recordio {
namespace {

// Nesting deeper than this is left to the general parser.
constexpr int kMaxDepth = 200;

// Plain scalars spelled like this become Null nodes, and are refused as mapping keys.
bool IsNullWord(std::string_view s) { return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL"; }

// Whether the input avoids every byte-level feature the block reader does not handle: control
// bytes other than line breaks, lone carriage returns, trailing spaces, byte order marks, Unicode
// line separators and non-ASCII first bytes (which could announce another encoding).
bool PlainBytes(std::string_view in) {
  // Empty input and a non-ASCII first byte are refused outright.
  if (in.empty() || static_cast<unsigned char>(in.front()) >= 0x80) return false;
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = s[i];
    if (c >= 0x20 && c < 0x7F) continue;
    if (c == '\n') {
      // A space before a line break is a trailing space.
      if (i > 0 && s[i - 1] == ' ') return false;
      continue;
    }
    if (c == '\r') {
      // A carriage return is allowed only as the first half of CRLF, with no space before it.
      if (i + 1 >= n || s[i + 1] != '\n' || (i > 0 && s[i - 1] == ' ')) return false;
      continue;
    }
    // Any other ASCII control byte is refused, tab and DEL included.
    if (c < 0x80) return false;
    // NEL, U+2028, U+2029 and a byte order mark are refused wherever they appear; other non-ASCII
    // bytes pass.
    if (c == 0xC2 && i + 1 < n && s[i + 1] == 0x85) return false;
    if (c == 0xE2 && i + 2 < n && s[i + 1] == 0x80 && (s[i + 2] == 0xA8 || s[i + 2] == 0xA9)) return false;
    if (c == 0xEF && i + 2 < n && s[i + 1] == 0xBB && s[i + 2] == 0xBF) return false;
  }
  // Catches a trailing space on a last line that has no line break. Since trailing spaces are
  // refused, each non-empty line ends in a non-space byte, which the scanners below rely on.
  return in.back() != ' ';
}

// A one-line scalar as written.
struct ScalarToken {
  std::string_view text;
  bool quoted = false;
  // The position just after the scalar.
  std::size_t end = 0;
};

class BlockReader {
 public:
  BlockReader(std::string_view in, YamlTree& tree) : in_(in), tree_(tree) {}

  bool Read() {
    LoadLine();
    SkipEmptyLines();
    // The root must start at column 0. Anything left after it fails the read, such as a key line
    // at column 0 after a top-level sequence.
    if (atEnd_ || indent_ != 0) return false;
    if (!Node(0, 0)) return false;
    return atEnd_;
  }

 private:
  // Makes the line starting at pos_ current.
  void LoadLine() {
    // At the end every position collapses to the input's size, so atEnd_ must be tested before the
    // others are used.
    atEnd_ = pos_ >= in_.size();
    if (atEnd_) {
      end_ = indent_ = pos_ = in_.size();
      return;
    }
    const void* nl = std::memchr(in_.data() + pos_, '\n', in_.size() - pos_);
    // next_ is where the following line starts, and end_ leaves out the line feed and a carriage
    // return before it. For "a: 1\r\nb" read from 0, next_ is 6 and end_ is 4.
    next_ = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - in_.data()) + 1 : in_.size();
    end_ = nl ? next_ - 1 : in_.size();
    if (end_ > pos_ && in_[end_ - 1] == '\r') --end_;
    indent_ = 0;
    while (pos_ + indent_ < end_ && in_[pos_ + indent_] == ' ') ++indent_;
  }

  void NextLine() {
    pos_ = next_;
    ++line_;
    LoadLine();
  }

  void SkipEmptyLines() {
    while (!atEnd_ && end_ == pos_) NextLine();
  }

  // Whether the current line is one the reader understands at all: no comment lines, document
  // markers or directives.
  bool LineSupported() const {
    const std::string_view text = in_.substr(pos_, end_ - pos_);
    // A comment line is found by its first non-blank byte. Markers and directives are found only
    // at column 0, because `text` includes the indentation.
    if (pos_ + indent_ < end_ && in_[pos_ + indent_] == '#') return false;
    return !text.starts_with("---") && !text.starts_with("...") && !text.starts_with('%');
  }

  // A dash counts as a sequence entry only when a space or the line end follows it; "-5" is a
  // plain scalar.
  bool DashAt(std::size_t p) const { return p < end_ && in_[p] == '-' && (p + 1 == end_ || in_[p + 1] == ' '); }

  // Reads the node starting at column `col` of the current line and moves to the first non-empty
  // line after it.
  bool Node(std::size_t col, int depth) {
    if (depth > kMaxDepth || !LineSupported()) return false;
    const std::size_t p = pos_ + col;
    if (DashAt(p)) return Sequence(col, depth);
    // An empty flow collection is accepted only when it is exactly the rest of the line.
    if (in_.compare(p, end_ - p, "[]") == 0 || in_.compare(p, end_ - p, "{}") == 0) {
      Add(YamlNode::Make(in_[p] == '[' ? YamlNode::Type::Sequence : YamlNode::Type::Mapping, line_));
      FinishLine();
      return true;
    }
    ScalarToken token;
    if (!Scalar(p, token)) return false;
    // A scalar that ends before the line does was stopped by ": " or by a closing quote, so the
    // line is a mapping entry; Mapping reads the key again from col.
    if (token.end < end_) return Mapping(col, depth);
    AddScalar(token, line_);
    FinishLine();
    return true;
  }

  void FinishLine() {
    NextLine();
    SkipEmptyLines();
  }

  bool Sequence(std::size_t col, int depth) {
    // The sequence node is added before its entries, so it gets its index first; Close attaches
    // the entries afterwards.
    const std::uint32_t seq = tree_.add(YamlNode::Make(YamlNode::Type::Sequence, line_));
    const std::size_t base = pending_.size();
    while (true) {
      const std::size_t p = pos_ + col;
      // For a bare "-", the entry is on the following lines if they are indented deeper. Otherwise
      // the entry is null and keeps the dash's line number.
      if (p + 1 == end_) {
        const int dashLine = line_;
        FinishLine();
        if (!atEnd_ && indent_ > col) {
          if (!Node(indent_, depth + 1)) return false;
        } else {
          Add(YamlNode::Make(YamlNode::Type::Null, dashLine));
        }
      } else {
        // In "- a: 1" the mapping sits at col + 2, so its further keys must line up there.
        std::size_t q = p + 2;
        while (in_[q] == ' ') ++q;
        if (!Node(q - pos_, depth + 1)) return false;
      }
      if (atEnd_ || indent_ < col) break;
      // A deeper line would continue the entry in a way the reader doesn't handle. A line at col
      // without a dash ends the sequence, for example the next key of a mapping whose value this
      // sequence is.
      if (indent_ > col || !LineSupported()) return false;
      if (!DashAt(pos_ + col)) break;
    }
    Close(seq, base);
    return true;
  }

  bool Mapping(std::size_t col, int depth) {
    const std::uint32_t map = tree_.add(YamlNode::Make(YamlNode::Type::Mapping, line_));
    const std::size_t base = pending_.size();
    while (true) {
      ScalarToken key;
      // The key must be followed by ':' and then a blank or the line end.
      if (!Scalar(pos_ + col, key) || key.end == end_ || in_[key.end] != ':') return false;
      if (key.end + 1 < end_ && in_[key.end + 1] != ' ') return false;
      if (!key.quoted && IsNullWord(key.text)) return false;
      if (key.text.size() > 1000) return false;
      AddScalar(key, line_);
      std::size_t v = key.end + 1;
      while (v < end_ && in_[v] == ' ') ++v;
      if (v < end_) {
        if (!Value(v)) return false;
      } else {
        const int keyLine = line_;
        FinishLine();
        if (!atEnd_ && indent_ > col) {
          if (!Node(indent_, depth + 1)) return false;
        } else if (!atEnd_ && indent_ == col && LineSupported() && DashAt(pos_ + col)) {
          if (!Sequence(col, depth + 1)) return false;
        } else {
          Add(YamlNode::Make(YamlNode::Type::Null, keyLine));
        }
      }
      if (atEnd_ || indent_ < col) break;
      // The loop goes on only for a further key line at exactly col.
      if (indent_ > col || !LineSupported()) return false;
    }
    Close(map, base);
    return true;
  }

  // Reads a value written after "key: ", which must fill the rest of the line.
  bool Value(std::size_t p) {
    if (in_.compare(p, end_ - p, "[]") == 0 || in_.compare(p, end_ - p, "{}") == 0) {
      Add(YamlNode::Make(in_[p] == '[' ? YamlNode::Type::Sequence : YamlNode::Type::Mapping, line_));
    } else {
      ScalarToken token;
      // The value must fill the rest of the line, so "a: b: c" fails here.
      if (!Scalar(p, token) || token.end != end_) return false;
      AddScalar(token, line_);
    }
    FinishLine();
    return true;
  }

  // Reads the scalar starting at `p`; a plain scalar ends before ": " or a final ':'.
  bool Scalar(std::size_t p, ScalarToken& out) {
    if (in_[p] == '\'') return SingleQuoted(p, out);
    if (in_[p] == '"') return DoubleQuoted(p, out);
    // Plain scalars may not start with a flow, comment, anchor, alias, tag, block-scalar,
    // directive, reserved or key indicator.
    switch (in_[p]) {
      case ',':
      case '[':
      case ']':
      case '{':
      case '}':
      case '#':
      case '&':
      case '*':
      case '!':
      case '|':
      case '>':
      case '%':
      case '@':
      case '`':
      case '?':
      case ':':
        return false;
      case '-':
        if (p + 1 == end_ || in_[p + 1] == ' ') return false;
        break;
      default:
        break;
    }
    std::size_t i = p;
    for (; i < end_; ++i) {
      const char c = in_[i];
      if (c == ':' && (i + 1 == end_ || in_[i + 1] == ' ')) break;
      // Inline comments are refused. A '#' can't be the first byte, so in_[i - 1] is always inside
      // the scalar.
      if (c == '#' && in_[i - 1] == ' ') return false;
    }
    // A blank before the ':', as in "a : b", would become part of the key, so it is refused.
    if (in_[i - 1] == ' ') return false;
    out = ScalarToken{in_.substr(p, i - p), false, i};
    return true;
  }

  bool SingleQuoted(std::size_t p, ScalarToken& out) {
    std::string owned;
    bool doubled = false;
    // Without doubled quotes the token views the input. Otherwise the pieces are joined in
    // `owned`, which tree_.keep holds. For 'it''s' the pair appends "it'" and skips the second
    // quote, and the closing quote appends "s".
    std::size_t start = p + 1;
    for (std::size_t i = start; i < end_; ++i) {
      if (in_[i] != '\'') continue;
      if (i + 1 < end_ && in_[i + 1] == '\'') {
        owned.append(in_, start, i + 1 - start);
        start = i + 2;
        doubled = true;
        ++i;
        continue;
      }
      if (!doubled) {
        out = ScalarToken{in_.substr(start, i - start), true, i + 1};
      } else {
        owned.append(in_, start, i - start);
        out = ScalarToken{tree_.keep(std::move(owned)), true, i + 1};
      }
      return true;
    }
    // A quote not closed on its own line is refused, so multi-line quoted scalars are refused.
    return false;
  }

  bool DoubleQuoted(std::size_t p, ScalarToken& out) {
    std::string owned;
    bool escaped = false;
    std::size_t start = p + 1;
    for (std::size_t i = start; i < end_; ++i) {
      const char c = in_[i];
      if (c == '"') {
        if (!escaped) {
          out = ScalarToken{in_.substr(start, i - start), true, i + 1};
        } else {
          owned.append(in_, start, i - start);
          out = ScalarToken{tree_.keep(std::move(owned)), true, i + 1};
        }
        return true;
      }
      if (c != '\\') continue;
      // A backslash at the line end is refused.
      if (i + 1 >= end_) return false;
      owned.append(in_, start, i - start);
      escaped = true;
      ++i;
      switch (in_[i]) {
        case '\\':
          owned += '\\';
          break;
        case '"':
          owned += '"';
          break;
        case '/':
          owned += '/';
          break;
        case '0':
          owned += '\0';
          break;
        case 'a':
          owned += '\a';
          break;
        case 'b':
          owned += '\b';
          break;
        case 't':
          owned += '\t';
          break;
        case 'n':
          owned += '\n';
          break;
        case 'v':
          owned += '\v';
          break;
        case 'f':
          owned += '\f';
          break;
        case 'r':
          owned += '\r';
          break;
        case 'e':
          owned += '\x1B';
          break;
        default:
          return false;
      }
      start = i + 1;
    }
    return false;
  }

  void AddScalar(const ScalarToken& token, int line) {
    // Quoting keeps a null word as text: a quoted "null" stays a scalar.
    if (!token.quoted && IsNullWord(token.text)) {
      Add(YamlNode::Make(YamlNode::Type::Null, line));
      return;
    }
    Add(YamlNode::Make(YamlNode::Type::Scalar, line, token.text, token.quoted));
  }

  void Add(const YamlNode& node) { pending_.push_back(tree_.add(node)); }

  // Ends a collection: its children are the pending nodes from `base` on, and it becomes a
  // pending child of its own parent.
  void Close(std::uint32_t collection, std::size_t base) {
    tree_.setChildren(collection, std::span(pending_).subspan(base));
    pending_.resize(base);
    // After a successful Read, pending_ holds only the root's index.
    pending_.push_back(collection);
  }

  std::string_view in_;
  YamlTree& tree_;
  std::vector<std::uint32_t> pending_;
  std::size_t pos_ = 0;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  std::size_t indent_ = 0;
  bool atEnd_ = false;
  int line_ = 1;
};

}  // namespace

std::optional<YamlTree> ReadBlockYaml(std::string_view input) {
  if (!PlainBytes(input)) return std::nullopt;
  YamlTree tree;
  // Reserves one node per 12 bytes of input. A refused read discards the tree built so far.
  tree.reserve(input.size() / 12);
  if (!BlockReader(input, tree).Read()) return std::nullopt;
  return tree;
}

}  // namespace dz::recordio
