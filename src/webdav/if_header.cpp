/*
 * Parses a WebDAV If request header into lists of conditions and extracts the lock tokens it
 * submits. IfScanner keeps one cursor into the text. Parse walks resource tags and parenthesised
 * lists, List reads the conditions of one list, and Enclosed cuts out bracketed text. Bad turns
 * the cursor position into an error message.
 */
#include "webdav/if_header.h"

#include <algorithm>

#include "core/fmt.h"
#include "core/unicode.h"

namespace dz::webdav {

namespace {

// Walks the header text one token at a time.
class IfScanner {
 public:
  explicit IfScanner(std::string_view text) : text_(text) {}

  core::Result<std::vector<IfList>> Parse() {
    std::vector<IfList> lists;
    // Unset until the first tag or list, then fixed, so a tag after an untagged list is refused.
    std::optional<bool> tagged;
    std::optional<std::string> resource;
    for (SkipSpace(); at_ < text_.size(); SkipSpace()) {
      if (text_[at_] == '<') {
        if (tagged == false) return Bad("resource tag after untagged list");
        tagged = true;
        auto tag = Enclosed('<', '>');
        if (!tag) return core::Fail(tag.error());
        // The tag applies to this list and every later one until the next tag. In <a> (<t1>)
        // (["e"]), both lists get resource a.
        resource = std::move(*tag);
        SkipSpace();
        if (at_ >= text_.size() || text_[at_] != '(') return Bad("resource tag without list");
        continue;
      }
      if (text_[at_] != '(') return Bad("list expected");
      if (!tagged) tagged = false;
      auto list = List();
      if (!list) return core::Fail(list.error());
      list->Resource = resource;
      lists.push_back(std::move(*list));
    }
    // Empty or all-blank text is refused too.
    if (lists.empty()) return Bad("no list");
    return lists;
  }

 private:
  core::Result<IfList> List() {
    ++at_;  // "("
    IfList list;
    for (SkipSpace(); at_ < text_.size() && text_[at_] != ')'; SkipSpace()) {
      IfCondition condition;
      // "Not" matches in any case, but only before a blank or a condition. So "Nothing" is not
      // negated, and it then fails as an unknown condition.
      if (at_ + 3 < text_.size() && core::EqualFoldAscii(text_.substr(at_, 3), "Not") &&
          (text_[at_ + 3] == ' ' || text_[at_ + 3] == '\t' || text_[at_ + 3] == '<' || text_[at_ + 3] == '[')) {
        condition.Not = true;
        at_ += 3;
        SkipSpace();
      }
      // A Not at the very end breaks out of the loop, and the check below reports the list as
      // unterminated.
      if (at_ >= text_.size()) break;
      if (text_[at_] == '<') {
        auto token = Enclosed('<', '>');
        if (!token) return core::Fail(token.error());
        condition.Token = std::move(*token);
      } else if (text_[at_] == '[') {
        auto etag = Enclosed('[', ']');
        if (!etag) return core::Fail(etag.error());
        condition.ETag = std::move(*etag);
      } else {
        return Bad("condition expected");
      }
      list.Conditions.push_back(std::move(condition));
    }
    if (at_ >= text_.size()) return Bad("unterminated list");
    ++at_;  // ")"
    if (list.Conditions.empty()) return Bad("empty list");
    return list;
  }

  core::Result<std::string> Enclosed(char open, char close) {
    // The content ends at the first closing character, so it can never contain one. "<>" and "[]"
    // are refused as empty.
    const std::size_t end = text_.find(close, at_ + 1);
    if (end == std::string_view::npos) return Bad(core::Sprintf("unterminated %c", open));
    std::string inner(text_.substr(at_ + 1, end - at_ - 1));
    if (inner.empty()) return Bad(core::Sprintf("empty %c%c", open, close));
    at_ = end + 1;
    return inner;
  }

  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }

  std::unexpected<core::Error> Bad(std::string_view reason) const {
    return core::Fail(core::Errorf("invalid If header at offset %d: %s", at_, reason));
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

core::Result<std::vector<IfList>> ParseIfHeader(std::string_view text) { return IfScanner(text).Parse(); }

std::vector<std::string> SubmittedTokens(const std::vector<IfList>& lists) {
  std::vector<std::string> tokens;
  for (const IfList& list : lists) {
    for (const IfCondition& condition : list.Conditions) {
      // Negated tokens and entity-tag conditions submit nothing. A token repeated across lists
      // keeps its first position.
      if (!condition.Not && !condition.Token.empty() && std::ranges::find(tokens, condition.Token) == tokens.end()) {
        tokens.push_back(condition.Token);
      }
    }
  }
  return tokens;
}

}  // namespace dz::webdav
