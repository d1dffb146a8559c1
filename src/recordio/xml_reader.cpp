#include "recordio/xml_reader.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <expat.h>

#include "core/fmt.h"
#include "core/unicode.h"
#include "recordio/key_plan.h"
#include "recordio/keyed_member.h"
#include "recordio/number_text.h"
#include "recordio/table_limits.h"

namespace dz::recordio {
namespace {

// The element that encloses the input so that sibling top-level elements form one document.
constexpr std::string_view kWrapperOpen = "<dz-reader-top-level>";
constexpr std::string_view kWrapperClose = "</dz-reader-top-level>";

// The deepest element a reading takes: the enclosing element of the reading counts as one.
constexpr std::size_t kMaxNestedElements = kMaxImportNesting + 1;

// The length of a leading byte-order mark and XML declaration, which must stay in front.
std::size_t PrologLength(std::string_view input) {
  std::size_t at = input.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  const std::string_view rest = input.substr(at);
  if (rest.size() > 5 && rest.starts_with("<?xml") && core::IsSpace(static_cast<unsigned char>(rest[5]))) {
    const std::size_t end = rest.find("?>");
    if (end != std::string_view::npos) at += end + 2;
  }
  return at;
}

std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Stores the character data of an element into a scalar or value-type member.
core::Status StoreText(MutView v, const std::string& text) {
  const TypeInfo& t = *v.type;
  const std::string_view trimmed = core::TrimSpace(text);
  switch (t.kind) {
    case Kind::String:
      *static_cast<std::string*>(v.data) = text;
      return {};
    case Kind::Value:
      return t.readXML(v.data, text);
    case Kind::Bool: {
      if (text.empty()) {
        *static_cast<bool*>(v.data) = false;
        return {};
      }
      auto b = ParseBoolText(trimmed);
      if (!b) return core::Fail(b.error());
      *static_cast<bool*>(v.data) = *b;
      return {};
    }
    case Kind::Int: {
      auto n = text.empty() ? core::Result<std::int64_t>(0) : ParseIntText(trimmed, t.bits);
      if (!n) return core::Fail(n.error());
      t.storeInt(v.data, *n);
      return {};
    }
    case Kind::Uint: {
      auto n = text.empty() ? core::Result<std::uint64_t>(0) : ParseUintText(trimmed, t.bits);
      if (!n) return core::Fail(n.error());
      t.storeUint(v.data, *n);
      return {};
    }
    case Kind::Float: {
      auto f = text.empty() ? core::Result<double>(0.0) : ParseFloatText(trimmed, t.bits);
      if (!f) return core::Fail(f.error());
      t.storeFloat(v.data, *f);
      return {};
    }
    case Kind::Record:
    case Kind::Optional:
    case Kind::Ref:
    case Kind::List:
    case Kind::Map:
    case Kind::Any:
      return {};
  }
  std::unreachable();
}

// Whether a child element `name` of a record element names one of its members.
bool NamesMember(const TypeInfo& record, std::string_view name) {
  for (const KeyedField& f : KeyedFields(record, Format::XML)) {
    if (f.parents.empty() ? f.key == name : f.parents.front() == name) return true;
  }
  return false;
}

// Feeds the input to `parser` inside an enclosing element, so that sibling top-level elements form
// one document; the byte-order mark and XML declaration stay in front.
XML_Status ParseFramed(XML_Parser parser, std::string_view input) {
  const std::size_t prolog = PrologLength(input);
  const std::string_view pieces[] = {input.substr(0, prolog), kWrapperOpen, input.substr(prolog), kWrapperClose};
  for (std::size_t i = 0; i < std::size(pieces); ++i) {
    const bool last = i + 1 == std::size(pieces);
    const XML_Status status = XML_Parse(parser, pieces[i].data(), static_cast<int>(pieces[i].size()), last);
    if (status != XML_STATUS_OK) return status;
  }
  return XML_STATUS_OK;
}

// For each top-level element, whether it wraps a list instead of being a record itself: none of
// its child elements names a member of `record` (`<Items><Item>…</Item></Items>`).
std::vector<bool> WrappingElements(std::string_view input, const TypeInfo& record) {
  struct Scan {
    const TypeInfo* record;
    std::size_t depth = 0;
    std::vector<bool> wrapping;
    XML_Parser parser = nullptr;
  } scan{&record, 0, {}, nullptr};
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"), &XML_ParserFree);
  if (!parser) return {};
  scan.parser = parser.get();
  XML_SetUserData(parser.get(), &scan);
  XML_SetElementHandler(
      parser.get(),
      [](void* self, const XML_Char* name, const XML_Char**) {
        auto* scan = static_cast<Scan*>(self);
        // Too deep a document is refused by the reading, which meets the same element.
        if (++scan->depth > kMaxNestedElements) XML_StopParser(scan->parser, XML_FALSE);
        if (scan->depth == 2) scan->wrapping.push_back(true);
        if (scan->depth == 3 && NamesMember(*scan->record, LocalName(name))) scan->wrapping.back() = false;
      },
      [](void* self, const XML_Char*) { --static_cast<Scan*>(self)->depth; });
  // A syntax error is reported by the reading itself.
  ParseFramed(parser.get(), input);
  return scan.wrapping;
}

class Reader {
 public:
  Reader(MutView target, bool list, const BuildLimit& limit, std::size_t inputBytes)
      : target_(target), list_(list), record_(ListRecordType(*target.type)), account_(limit, inputBytes) {}

  core::Status Run(std::string_view input) {
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"), &XML_ParserFree);
    if (!parser) return core::Fail(core::NewError("XML reader could not be created"));
    parser_ = parser.get();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &Reader::OnStart, &Reader::OnEnd);
    XML_SetCharacterDataHandler(parser_, &Reader::OnText);

    if (record_ != nullptr) wrapping_ = WrappingElements(input, *record_);
    if (ParseFramed(parser_, input) != XML_STATUS_OK && !done_ && !failure_) {
      return core::Fail(core::Errorf("XML syntax error on line %d: %s",
                                     static_cast<long long>(XML_GetCurrentLineNumber(parser_)),
                                     XML_ErrorString(XML_GetErrorCode(parser_))));
    }
    if (failure_) return core::Fail(*failure_);
    if (!sawElement_) return core::Fail(core::NewError("EOF"));
    return {};
  }

 private:
  // Wrapper: a top-level element whose children are the list's records. Tree: an element inside a
  // value whose type reads its child elements as a tree.
  enum class Role { Top, Wrapper, Skip, Record, Value, Container, Tree };

  struct Frame {
    Role role = Role::Skip;
    // Record elements of a list, and wrappers: the element's name, and whether any of its
    // children named a member (a record) or was read as a record (a wrapper).
    std::string listElement;
    bool matched = false;
    // Record: the record being filled; Value: the member receiving the text.
    MutView target;
    // Container: the fields of `target` whose "A>B" names run through this element, and how
    // many of their enclosing names are matched.
    std::vector<const KeyedField*> candidates;
    std::size_t level = 0;
    std::string text;
    // Tree: the element's name; Tree and tree-reading Value: the child elements read so far.
    std::string name;
    nlohmann::json children;
  };

  // Whether the child elements of `frame` are collected as a tree.
  static bool CollectsTree(const Frame& frame) {
    return frame.role == Role::Tree || (frame.role == Role::Value && frame.target.type->readXMLTree != nullptr);
  }

  static Frame Plain(Role role) {
    Frame frame;
    frame.role = role;
    return frame;
  }

  // The frame that fills `slot`: lists get a new element, references are filled, records and
  // scalars are read, maps and generic values are skipped.
  static Frame FrameFor(MutView slot) {
    while (true) {
      const TypeInfo& t = *slot.type;
      if (t.kind == Kind::List) {
        slot = MutView{&t.element(), t.listAppend(slot.data)};
      } else if (t.kind == Kind::Optional || t.kind == Kind::Ref) {
        slot = BoxContent(slot);
      } else {
        break;
      }
    }
    Frame frame;
    frame.target = slot;
    switch (slot.type->kind) {
      case Kind::Record:
        frame.role = Role::Record;
        break;
      case Kind::Map:
      case Kind::Any:
        frame.role = Role::Skip;
        break;
      case Kind::Bool:
      case Kind::Int:
      case Kind::Uint:
      case Kind::Float:
      case Kind::String:
      case Kind::Value:
      case Kind::Optional:
      case Kind::Ref:
      case Kind::List:
        frame.role = Role::Value;
    }
    return frame;
  }

  // The frame of a child element `name` inside a record (level 0) or container frame.
  static Frame ChildFrame(const Frame& parent, std::string_view name) {
    std::vector<const KeyedField*> all;
    const std::vector<const KeyedField*>* candidates = &parent.candidates;
    if (parent.role == Role::Record) {
      for (const KeyedField& f : KeyedFields(*parent.target.type, Format::XML)) all.push_back(&f);
      candidates = &all;
    }
    const std::size_t level = parent.role == Role::Record ? 0 : parent.level;
    for (const KeyedField* f : *candidates) {
      if (f->parents.size() == level && f->key == name) {
        return FrameFor(KeyedMemberForWriting(parent.target.data, *f));
      }
    }
    Frame container;
    container.role = Role::Container;
    container.target = parent.target;
    container.level = level + 1;
    for (const KeyedField* f : *candidates) {
      if (f->parents.size() > level && f->parents[level] == name) container.candidates.push_back(f);
    }
    if (container.candidates.empty()) container.role = Role::Skip;
    return container;
  }

  void Start(std::string_view name) {
    if (stack_.size() >= kMaxNestedElements) {
      Abort(TooDeepError());
      stack_.push_back(Plain(Role::Skip));
      return;
    }
    if (stack_.empty()) {
      stack_.push_back(Plain(Role::Top));
      return;
    }
    Frame& parent = stack_.back();
    switch (parent.role) {
      case Role::Top:
        sawElement_ = true;
        if (topLevel_ < wrapping_.size() && wrapping_[topLevel_++]) {
          Frame wrapper = Plain(Role::Wrapper);
          wrapper.listElement = LocalName(name);
          stack_.push_back(std::move(wrapper));
          return;
        }
        stack_.push_back(ListElementFrame(name));
        return;
      case Role::Wrapper:
        parent.matched = true;
        stack_.push_back(ListElementFrame(name));
        return;
      case Role::Record:
      case Role::Container: {
        Frame child = ChildFrame(parent, LocalName(name));
        if (child.role != Role::Skip) MarkRecordMatched();
        stack_.push_back(std::move(child));
        return;
      }
      default:
        if (CollectsTree(parent)) {
          Frame element = Plain(Role::Tree);
          element.name = LocalName(name);
          stack_.push_back(std::move(element));
          return;
        }
        stack_.push_back(Plain(Role::Skip));
    }
  }

  // The frame of an element that is one whole value of the target (for a list: one element).
  Frame ListElementFrame(std::string_view name) {
    // A few bytes of markup give a whole record: the list may not grow beyond what the input may build.
    if (list_) {
      auto st = ++listElements_ > kMaxImportRecords ? core::Fail(TooManyRecordsError())
                                                    : Charge(ListElementBytes(*target_.type));
      if (!st) return Plain(Role::Skip);
    }
    Frame frame = FrameFor(target_);
    if (record_ != nullptr) frame.listElement = LocalName(name);
    return frame;
  }

  // Notes on the innermost record element that one of its children named a member.
  void MarkRecordMatched() {
    for (auto frame = stack_.rbegin(); frame != stack_.rend(); ++frame) {
      if (frame->role == Role::Record) {
        frame->matched = true;
        return;
      }
    }
  }

  void End() {
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    if (frame.role == Role::Tree) {
      // The value in its parent's member list and the member itself, when it is the first.
      if (!Charge(2 * sizeof(nlohmann::json) + sizeof(nlohmann::json::array_t) + MapEntryBytes(frame.name.size()) +
                  TextHeapBytes(frame.text.size()))) {
        return;
      }
      // An element with children is an object of them, one without is its text.
      nlohmann::json value =
          frame.children.is_null() ? nlohmann::json(std::move(frame.text)) : std::move(frame.children);
      stack_.back().children[frame.name].push_back(std::move(value));
    } else if (frame.role == Role::Value && frame.target.type->readXMLTree != nullptr) {
      if (frame.children.is_null()) frame.children = nlohmann::json::object();
      if (auto st = frame.target.type->readXMLTree(frame.target.data, frame.children); !st) Abort(st.error());
    } else if (frame.role == Role::Value) {
      if (!Charge(TextHeapBytes(frame.text.size()))) return;
      if (auto st = StoreText(frame.target, frame.text); !st) Abort(st.error());
    }
    // A list element that filled nothing is not taken for an empty record.
    if (!frame.listElement.empty() && !frame.matched) {
      Abort(core::Errorf("element <%s> holds no member of %s", frame.listElement, record_->name));
    }
    if (!list_ && stack_.size() == 1 && !failure_) {
      done_ = true;
      XML_StopParser(parser_, XML_FALSE);
    }
  }

  // Counts `bytes` more as built; past the limit the reading ends.
  core::Status Charge(std::size_t bytes) {
    auto st = account_.Charge(bytes);
    if (!st) Abort(st.error());
    return st;
  }

  void Abort(core::Error err) {
    if (!failure_) failure_ = std::move(err);
    XML_StopParser(parser_, XML_FALSE);
  }

  static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char**) {
    static_cast<Reader*>(self)->Start(name);
  }
  static void XMLCALL OnEnd(void* self, const XML_Char*) { static_cast<Reader*>(self)->End(); }
  static void XMLCALL OnText(void* self, const XML_Char* text, int length) {
    auto* reader = static_cast<Reader*>(self);
    if (!reader->stack_.empty() &&
        (reader->stack_.back().role == Role::Value || reader->stack_.back().role == Role::Tree)) {
      reader->stack_.back().text.append(text, static_cast<std::size_t>(length));
    }
  }

  MutView target_;
  bool list_;
  // The record type of a list target's elements, or nullptr.
  const TypeInfo* record_;
  // Per top-level element of a list of records: whether it wraps the list (see WrappingElements).
  std::vector<bool> wrapping_;
  std::size_t topLevel_ = 0;
  BuildAccount account_;
  std::size_t listElements_ = 0;
  XML_Parser parser_ = nullptr;
  std::vector<Frame> stack_;
  bool sawElement_ = false;
  bool done_ = false;
  std::optional<core::Error> failure_;
};

}  // namespace

core::Status ReadXMLInto(MutView target, std::string_view input, const BuildLimit& limit) {
  return Reader(target, target.type->kind == Kind::List, limit, input.size()).Run(input);
}

}  // namespace dz::recordio
