#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dz::recordio {

// A member's tag text in struct-tag syntax (`json:"id,omitempty" human:"ID"`),
// kept verbatim and parsed once into its key/value pairs.
class StructTag {
 public:
  // Parses `text`; parsing stops at the first malformed pair, which Problem() then describes.
  explicit StructTag(std::string_view text = {});

  // The value under `key` (the first pair with that key), or nothing when the key is absent.
  std::optional<std::string_view> Lookup(std::string_view key) const;
  // The value under `key`, or the empty text when the key is absent.
  std::string_view Get(std::string_view key) const;
  // The tag text exactly as written.
  const std::string& Text() const { return text_; }
  // What is wrong with the tag text, or the empty text when every pair parsed.
  const std::string& Problem() const { return problem_; }
  // The keys of the parsed pairs, in the order written.
  std::vector<std::string_view> Keys() const;

 private:
  std::string text_;
  std::string problem_;
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// A tag value split at its first comma: the name, then the comma-separated options.
struct TagValue {
  // The part before the first comma, exactly as written.
  std::string_view name;
  // Everything after the first comma (empty when there is none).
  std::string_view options;
  // Whether one of the options, trimmed of blanks, equals `option`.
  bool HasOption(std::string_view option) const;
};

// Splits a tag value into its name and options.
TagValue SplitTagValue(std::string_view value);

}  // namespace dz::recordio
