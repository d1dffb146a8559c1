/*
 * Serializes described values as indented XML, and escapes character data for it. AppendXML picks
 * an element name from the value's type and hands the value, or each list item, to an XmlPrinter.
 * The printer walks the type kinds recursively, and records go through RecordChildren, which opens
 * and closes the wrapper elements that "a>b" member names call for. The printer's depth_, started_
 * and indentedIn_ decide where line breaks and indentation go, so one printer must write a whole
 * output in order. All text passes through AppendXMLText, which escapes markup characters and
 * replaces characters XML cannot hold.
 */
#include "recordio/xml_writer.h"

#include <vector>

#include "core/fmt.h"
#include "core/types/mismatch_text.h"
#include "core/unicode.h"
#include "recordio/buffer_reserve.h"
#include "recordio/emptiness.h"
#include "recordio/key_plan.h"
#include "recordio/number_text.h"
#include "recordio/type_words.h"

namespace dz::recordio {
namespace {

// The Char production of XML 1.0: tab, line feed, carriage return and the listed ranges, which
// leave out other C0 controls, surrogates, U+FFFE and U+FFFF.
bool InCharacterRange(char32_t r) {
  return r == 0x09 || r == 0x0A || r == 0x0D || (r >= 0x20 && r <= 0xD7FF) || (r >= 0xE000 && r <= 0xFFFD) ||
         (r >= 0x10000 && r <= 0x10FFFF);
}

// What XML writes of a member's value, and of a free-form value, in words.
constexpr std::string_view kWritableValues = "a text, a number, true or false, a record or a list";
constexpr std::string_view kWritableFreeValues = "a text, a number or true or false";

// Writes indented elements: a start tag on its own line, an end tag on the start
// tag's line when the element holds no child elements.
class XmlPrinter {
 public:
  explicit XmlPrinter(std::string& out) : out_(out) {}

  // Absent optionals and references write nothing at all, not even an empty element. A list writes
  // one sibling element per item, all under the same name and with no enclosing element. Maps
  // fail.
  core::Status Element(std::string_view name, ConstView v) {
    const TypeInfo& t = *v.type;
    switch (t.kind) {
      case Kind::Bool:
        return TextElement(name, *static_cast<const bool*>(v.data) ? "true" : "false");
      case Kind::Int:
        return TextElement(name, IntegerText(t.loadInt(v.data)));
      case Kind::Uint:
        return TextElement(name, IntegerText(t.loadUint(v.data)));
      case Kind::Float:
        // A 32-bit float is formatted as a float, not as the double that loadFloat returns.
        return TextElement(name, t.bits == 32 ? core::Sprintf("%v", static_cast<float>(t.loadFloat(v.data)))
                                              : core::Sprintf("%v", t.loadFloat(v.data)));
      case Kind::String:
        return TextElement(name, *static_cast<const std::string*>(v.data));
      case Kind::Value:
        // A Value type with an xmlTree hook writes its JSON tree as child elements; any other
        // Value type writes the text of its xml hook.
        if (t.xmlTree == nullptr) return TextElement(name, t.xml(v.data));
        Start(name);
        if (auto st = TreeChildren(t.xmlTree(v.data)); !st) return st;
        End(name);
        return {};
      case Kind::Optional:
      case Kind::Ref:
        if (const void* held = t.boxGet(v.data)) return Element(name, ConstView{&t.element(), held});
        return {};
      case Kind::List: {
        const std::size_t n = t.size(v.data);
        for (std::size_t i = 0; i < n; ++i) {
          if (auto st = Element(name, ConstView{&t.element(), t.listAt(v.data, i)}); !st) return st;
        }
        return {};
      }
      case Kind::Map:
        return core::Fail(Unsupported(core::WithArticle(KindWords(t)), kWritableValues));
      case Kind::Any:
        return AnyElement(name, *static_cast<const nlohmann::json*>(v.data));
      case Kind::Record:
        Start(name);
        if (auto st = RecordChildren(t, v.data); !st) return st;
        End(name);
        return {};
    }
    return {};
  }

 private:
  core::Status RecordChildren(const TypeInfo& t, const void* record) {
    // member_ is saved and restored so that errors from a nested record name its member, and
    // errors after it name the enclosing member again.
    const Member outer = member_;
    std::vector<std::string_view> parents;  // the open "a>b" wrapper elements
    // Closes the open wrappers past the prefix they share with `wanted`. With [a, b] open and [a,
    // c] wanted, keep is 1, so b is closed and a stays open for c to be opened inside it.
    const auto trimTo = [&](const std::vector<std::string>& wanted) {
      std::size_t keep = 0;
      while (keep < parents.size() && keep < wanted.size() && parents[keep] == wanted[keep]) ++keep;
      while (parents.size() > keep) {
        End(parents.back());
        parents.pop_back();
      }
    };
    for (const KeyedField& f : KeyedFields(t, Format::XML)) {
      const ConstView member{&f.Type(), f.Of(record)};
      // Skipped members are passed over before trimming, so they neither close nor open wrappers.
      if (f.omitEmpty && IsOmittable(member, false)) continue;
      trimTo(f.parents);
      // An absent optional or reference, or a null Any, writes nothing, so no wrapper is opened
      // for it; trimTo above has still closed the wrappers that don't match its path.
      const bool absent =
          (member.type->kind == Kind::Optional || member.type->kind == Kind::Ref)
              ? member.type->boxGet(member.data) == nullptr
              : member.type->kind == Kind::Any && static_cast<const nlohmann::json*>(member.data)->is_null();
      if (!absent) {
        for (std::size_t i = parents.size(); i < f.parents.size(); ++i) {
          Start(f.parents[i]);
          parents.push_back(f.parents[i]);
        }
      }
      member_ = {&t, f.key};
      if (auto st = Element(f.key, member); !st) return st;
    }
    // Closes the wrappers still open after the last member, before the record's own end tag.
    trimTo({});
    member_ = outer;
    return {};
  }

  // The error for a value XML has no form for: `found` in words ("an object of result sets"), in
  // the member being written, where `expected` was expected.
  core::Error Unsupported(std::string found, std::string_view expected) const {
    if (member_.record != nullptr) {
      found += core::Sprintf(" in member %s of %s", member_.key, core::WithArticle(RecordWords(*member_.record)));
    }
    return core::Errorf("xml: %w", core::MismatchError(found, expected));
  }

  core::Status TreeChildren(const nlohmann::json& tree) {
    if (!tree.is_object()) {
      // A scalar becomes the element's text: strings as they are, other JSON as dumped. A null
      // leaves the element empty.
      if (!tree.is_null()) AppendXMLText(out_, tree.is_string() ? tree.get_ref<const std::string&>() : tree.dump());
      return {};
    }
    // An array under a key becomes one sibling element per entry, each named by the key;
    // TreeElement skips null entries.
    for (const auto& [key, item] : tree.items()) {
      if (item.is_array()) {
        for (const auto& entry : item) {
          if (auto st = TreeElement(key, entry); !st) return st;
        }
      } else if (auto st = TreeElement(key, item); !st) {
        return st;
      }
    }
    return {};
  }

  core::Status TreeElement(std::string_view name, const nlohmann::json& item) {
    if (item.is_null()) return {};
    Start(name);
    if (auto st = TreeChildren(item); !st) return st;
    End(name);
    return {};
  }

  core::Status AnyElement(std::string_view name, const nlohmann::json& j) {
    switch (j.type()) {
      case nlohmann::json::value_t::null:
      case nlohmann::json::value_t::discarded:
        return {};
      case nlohmann::json::value_t::boolean:
        return TextElement(name, j.get<bool>() ? "true" : "false");
      case nlohmann::json::value_t::number_integer:
        return TextElement(name, IntegerText(j.get<std::int64_t>()));
      case nlohmann::json::value_t::number_unsigned:
        return TextElement(name, IntegerText(j.get<std::uint64_t>()));
      case nlohmann::json::value_t::number_float:
        return TextElement(name, core::Sprintf("%v", j.get<double>()));
      case nlohmann::json::value_t::string:
        return TextElement(name, j.get_ref<const std::string&>());
      case nlohmann::json::value_t::array:
      case nlohmann::json::value_t::binary:
      case nlohmann::json::value_t::object:
        // Arrays, objects and binary have no text form here, so a free-form value must be a
        // scalar.
        return core::Fail(Unsupported(core::FoundJson(j), kWritableFreeValues));
    }
    return {};
  }

  core::Status TextElement(std::string_view name, std::string_view text) {
    Start(name);
    AppendXMLText(out_, text);
    End(name);
    return {};
  }

  // Each start tag except the first in the output begins a new line, indented two blanks per open
  // element. Setting indentedIn_ lets End tell that no child element has come since.
  void Start(std::string_view name) {
    if (started_) {
      out_ += '\n';
      out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    }
    started_ = true;
    ++depth_;
    indentedIn_ = true;
    out_ += '<';
    out_ += name;
    out_ += '>';
  }

  // depth_ drops first so that the end tag lines up with its start tag. The end tag gets its own
  // line only if an End ran since its Start, meaning the element held child elements. A record P
  // with text member n is written as "<P>\n  <n>x</n>\n</P>".
  void End(std::string_view name) {
    --depth_;
    if (!indentedIn_) {
      out_ += '\n';
      out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    }
    indentedIn_ = false;
    out_ += "</";
    out_ += name;
    out_ += '>';
  }

  // A member of a record, by its element name.
  struct Member {
    const TypeInfo* record = nullptr;
    std::string_view key;
  };

  std::string& out_;
  // The member whose value is being written; none outside records.
  Member member_;
  int depth_ = 0;
  // False only before the first start tag, which therefore gets no leading line break.
  bool started_ = false;
  bool indentedIn_ = false;
};

// The element name of a value written on its own: the (short) name of its type.
std::string_view ElementName(const TypeInfo& t) {
  // Optionals and references, however deeply nested, are named after the type they hold.
  if (t.kind == Kind::Optional || t.kind == Kind::Ref) return ElementName(t.element());
  return ShortTypeName(t);
}

}  // namespace

void AppendXMLText(std::string& out, std::string_view s) {
  // Copies unescaped runs in bulk: `start` marks the first byte not yet copied, and each escape
  // first flushes s[start, i). For "a<b", '<' flushes "a", writes "&lt;" and moves start to 2, and
  // the final append copies "b".
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t size = 1;
    const auto b = static_cast<unsigned char>(s[i]);
    // Printable ASCII other than the five markup characters passes through without decoding.
    if (b >= 0x20 && b < 0x80 && b != '"' && b != '\'' && b != '&' && b != '<' && b != '>') {
      ++i;
      continue;
    }
    // Multi-byte sequences are decoded, so `size` spans the whole character and it is kept or
    // replaced as a unit.
    const char32_t r = b < 0x80 ? b : core::DecodeRune(s.substr(i), size);
    std::string_view esc;
    switch (r) {
      case '"':
        esc = "&#34;";
        break;
      case '\'':
        esc = "&#39;";
        break;
      case '&':
        esc = "&amp;";
        break;
      case '<':
        esc = "&lt;";
        break;
      case '>':
        esc = "&gt;";
        break;
      // These are written as character references so that a reader's line-end normalization leaves
      // them as they were.
      case '\t':
        esc = "&#x9;";
        break;
      case '\n':
        esc = "&#xA;";
        break;
      case '\r':
        esc = "&#xD;";
        break;
      default:
        // A kRuneError with size 1 marks an undecodable byte; a correctly encoded U+FFFD decodes
        // with size 3 and is kept.
        if (!InCharacterRange(r) || (r == core::kRuneError && size == 1)) esc = "\uFFFD";
    }
    if (!esc.empty()) {
      out.append(s, start, i - start);
      out += esc;
      start = i + size;
    }
    i += size;
  }
  out.append(s, start, s.size() - start);
}

core::Status AppendXML(std::string& out, ConstView value, TextSpill* spill) {
  // An empty view writes nothing and succeeds.
  if (!value) return {};
  XmlPrinter printer(out);
  const TypeInfo& t = *value.type;
  if (t.kind != Kind::List) return printer.Element(ElementName(t), value);
  // A top-level list writes its items as sibling elements named after the item type, with no
  // enclosing element. Because the printer is shared, every item after the first starts on a new
  // line at depth 0.
  const std::string_view name = ElementName(t.element());
  const std::size_t n = t.size(value.data);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t before = out.size();
    if (auto st = printer.Element(name, ConstView{&t.element(), t.listAt(value.data, i)}); !st) return st;
    // With a spill, `out` is offered after each complete item. Without one, after the first item
    // its size plus one (for the line break) and the item count go to ReserveForItems, once.
    if (spill != nullptr) {
      if (auto st = spill->Offer(out); !st) return st;
    } else if (i == 0) {
      ReserveForItems(out, out.size() - before + 1, n);
    }
  }
  return {};
}

core::Result<std::string> ToXML(ConstView value) {
  std::string out;
  if (auto st = AppendXML(out, value); !st) return core::Fail(st.error());
  return out;
}

}  // namespace dz::recordio
