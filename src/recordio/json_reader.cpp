#include "recordio/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <simdjson.h>

#include "core/fmt.h"
#include "core/terminal_text.h"
#include "core/types/mismatch_text.h"
#include "core/unicode.h"
#include "recordio/json_numbers.h"
#include "recordio/json_scan.h"
#include "recordio/key_plan.h"
#include "recordio/keyed_member.h"
#include "recordio/reading_place.h"
#include "recordio/table_limits.h"
#include "recordio/type_words.h"

namespace dz::recordio {
namespace {

static_assert(kJSONReadTail >= simdjson::SIMDJSON_PADDING, "the parser reads this far behind its input");

using simdjson::dom::element;
using simdjson::dom::element_type;

std::string NumberLiteral(const element& e) {
  char buf[40];
  std::to_chars_result res{};
  switch (e.type()) {
    case element_type::INT64:
      res = std::to_chars(buf, buf + sizeof buf, e.get_int64().value_unsafe());
      break;
    case element_type::UINT64:
      res = std::to_chars(buf, buf + sizeof buf, e.get_uint64().value_unsafe());
      break;
    default:
      res = std::to_chars(buf, buf + sizeof buf, e.get_double().value_unsafe());
  }
  return std::string(buf, res.ptr);
}

// The array or object an element holds (the caller has checked its type).
simdjson::dom::array ArrayOf(const element& e) { return simdjson::dom::array(e.get_array().value_unsafe()); }
simdjson::dom::object ObjectOf(const element& e) { return simdjson::dom::object(e.get_object().value_unsafe()); }

// What the reader found in `e`, in words ("a text", "the number 1.5"); a number read as a float
// keeps a point, so that 1.0 does not read as the whole number it equals.
std::string Found(const element& e) {
  switch (e.type()) {
    case element_type::ARRAY:
      return core::FoundJson(core::JsonKind::Array);
    case element_type::OBJECT:
      return core::FoundJson(core::JsonKind::Object);
    case element_type::STRING:
      return core::FoundJson(core::JsonKind::String);
    case element_type::BOOL:
      return core::FoundJson(core::JsonKind::Bool);
    case element_type::NULL_VALUE:
      return core::FoundJson(core::JsonKind::Null);
    case element_type::DOUBLE: {
      std::string literal = NumberLiteral(e);
      if (literal.find_first_of(".e") == std::string::npos) literal += ".0";
      return core::FoundJson(core::JsonKind::Number, literal);
    }
    case element_type::INT64:
    case element_type::UINT64:
      return core::FoundJson(core::JsonKind::Number, NumberLiteral(e));
  }
  std::unreachable();
}

bool IsNumber(element_type t) {
  return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
}

// The generic value of `e`; `bytes` grows by what the value takes in memory.
nlohmann::json ToTree(const element& e, std::size_t& bytes) {
  bytes += sizeof(nlohmann::json);
  switch (e.type()) {
    case element_type::ARRAY: {
      nlohmann::json out = nlohmann::json::array();
      for (const element item : ArrayOf(e)) out.push_back(ToTree(item, bytes));
      bytes += sizeof(nlohmann::json::array_t);
      return out;
    }
    case element_type::OBJECT: {
      nlohmann::json out = nlohmann::json::object();
      for (const auto field : ObjectOf(e)) {
        bytes += MapEntryBytes(field.key.size());
        out[std::string(field.key)] = ToTree(field.value, bytes);
      }
      bytes += sizeof(nlohmann::json::object_t);
      return out;
    }
    case element_type::INT64:
      return e.get_int64().value_unsafe();
    case element_type::UINT64:
      return e.get_uint64().value_unsafe();
    case element_type::DOUBLE:
      return e.get_double().value_unsafe();
    case element_type::STRING: {
      const std::string_view text = e.get_string().value_unsafe();
      bytes += sizeof(std::string) + TextHeapBytes(text.size());
      return std::string(text);
    }
    case element_type::BOOL:
      return e.get_bool().value_unsafe();
    case element_type::NULL_VALUE:
      return nullptr;
  }
  return nullptr;
}

// The parser's error `err` as the reader tells it.
core::Error ParserError(simdjson::error_code err) { return core::Errorf("json: %s", simdjson::error_message(err)); }

// How a record's members are found by key: exactly, else by the lower-cased key (first member wins).
// The records of a list mostly repeat their keys in one order, so the member found at each position
// of the previous object is tried first.
struct KeyIndex {
  const std::vector<KeyedField>* fields = nullptr;
  std::unordered_map<std::string_view, std::size_t> exact;
  std::unordered_map<std::string, std::size_t> folded;
  std::vector<std::size_t> lastOrder;
};

class Reader {
 public:
  // A reader of `inputBytes` of `what` ("input", "answer"); with the options' boundByInput it
  // builds at most what their limit allows that size.
  Reader(const JSONReadOptions& options, std::size_t inputBytes, std::string_view what)
      : options_(options),
        account_(options.boundByInput ? BuildAccount(options.limit, inputBytes, what) : BuildAccount()) {}

  // Tells that the input has grown to `inputBytes`.
  void SetInputBytes(std::size_t inputBytes) { account_.SetInputBytes(inputBytes); }

  // Tells whether texts that begin with kBeyondRangeMark stand for numbers (MarkNumbersBeyondRange).
  void TakeMarkedNumbers(bool marked) { readMarkedNumbers_ = marked; }

  core::Status Read(MutView v, const element& e) {
    const TypeInfo& t = *v.type;
    const element_type et = e.type();
    if (et == element_type::NULL_VALUE) return ReadNull(v);
    if (readMarkedNumbers_ && et == element_type::STRING && t.kind != Kind::Optional && t.kind != Kind::Ref) {
      const std::string_view text = e.get_string().value_unsafe();
      if (text.starts_with(kBeyondRangeMark)) return ReadNumberBeyondRange(v, text.substr(1));
    }
    switch (t.kind) {
      case Kind::Bool:
        if (et != element_type::BOOL) return TypeError(e, t);
        *static_cast<bool*>(v.data) = e.get_bool().value_unsafe();
        return {};
      case Kind::Int: {
        if (et != element_type::INT64 || !t.storeInt(v.data, e.get_int64().value_unsafe())) {
          return TypeError(e, t);
        }
        return {};
      }
      case Kind::Uint: {
        std::uint64_t n = 0;
        if (et == element_type::UINT64) {
          n = e.get_uint64().value_unsafe();
        } else if (et == element_type::INT64 && e.get_int64().value_unsafe() >= 0) {
          n = static_cast<std::uint64_t>(e.get_int64().value_unsafe());
        } else {
          return TypeError(e, t);
        }
        if (!t.storeUint(v.data, n)) return TypeError(e, t);
        return {};
      }
      case Kind::Float: {
        if (!IsNumber(et)) return TypeError(e, t);
        const double d = e.get_double().value_unsafe();
        if (t.bits == 32 && std::isinf(static_cast<float>(d))) return TypeError(e, t);
        t.storeFloat(v.data, d);
        return {};
      }
      case Kind::String: {
        if (et != element_type::STRING) return TypeError(e, t);
        const std::string_view text = e.get_string().value_unsafe();
        if (auto st = Charge(TextHeapBytes(text.size())); !st) return st;
        static_cast<std::string*>(v.data)->assign(text);
        return {};
      }
      case Kind::Value:
        return ReadValueType(v, e);
      case Kind::Record:
        if (et != element_type::OBJECT) return TypeError(e, t);
        return ReadRecord(v, e);
      case Kind::Optional:
        return Read(BoxContent(v), e);
      case Kind::Ref:
        if (auto st = Charge(t.element().byteSize); !st) return st;
        return Read(BoxContent(v), e);
      case Kind::List: {
        if (et != element_type::ARRAY) return TypeError(e, t);
        t.listSetEmpty(v.data);
        std::size_t room = 0;
        return AppendItems(v, ArrayOf(e), room);
      }
      case Kind::Map: {
        if (et != element_type::OBJECT) return TypeError(e, t);
        place_.EnterElements();
        for (const auto field : ObjectOf(e)) {
          if (auto st = Charge(MapEntryBytes(field.key.size()) + t.element().byteSize); !st) return st;
          void* slot = t.mapEmplace(v.data, std::string(field.key));
          if (auto st = Read(MutView{&t.element(), slot}, field.value); !st) return st;
        }
        place_.Leave();
        return {};
      }
      case Kind::Any:
        return ReadAny(v, e);
    }
    return {};
  }

  // Appends the items of `items` to the list `v`, which holds room for `room` elements (kept up
  // to date). An empty list takes room for them exactly; a list that grows batch by batch grows
  // as a vector does (doubling), so that it is not copied at every batch. Near the limit it
  // takes less, but at least an eighth more than it held.
  core::Status AppendItems(MutView v, const simdjson::dom::array& items, std::size_t& room) {
    const TypeInfo& t = *v.type;
    const std::size_t count = t.size(v.data) + items.size();
    if (count > room) {
      const bool empty = t.size(v.data) == 0;
      if (auto st = Reserve(v, room, empty ? count : std::max(count, room + room / 8), empty ? count : 2 * room); !st) {
        return st;
      }
    }
    place_.EnterElements();
    for (const element item : items) {
      if (auto st = Read(MutView{&t.element(), t.listAppend(v.data)}, item); !st) return st;
    }
    place_.Leave();
    return {};
  }

  // Gives the list `v`, which holds room for `room` elements (kept up to date), room for at least
  // `needed` elements and for up to `wanted` as far as the limit allows. The room is counted
  // whole, whether it is filled or not, and while the elements move into it the old room is
  // still held, so it is counted too until they have moved. A failed allocation is thrown with
  // nothing counted.
  core::Status Reserve(MutView v, std::size_t& room, std::size_t needed, std::size_t wanted) {
    const std::size_t elementBytes = std::max<std::size_t>(1, v.type->element().byteSize);
    const std::size_t grant = std::max({room, needed, std::min(wanted, account_.Left() / elementBytes)});
    if (grant == room) return {};
    if (grant > std::numeric_limits<std::size_t>::max() / elementBytes) {
      return Charge(std::numeric_limits<std::size_t>::max());
    }
    if (auto st = Charge(grant * elementBytes); !st) return st;
    try {
      v.type->listReserve(v.data, grant);
    } catch (const std::bad_alloc&) {
      account_.Release(grant * elementBytes);
      throw;
    }
    account_.Release(room * elementBytes);
    room = grant;
    return {};
  }

 private:
  // Counts `bytes` more as built.
  core::Status Charge(std::size_t bytes) { return account_.Charge(bytes); }

  // Reads a generic value; what its tree takes is counted once it is built, since a value is
  // never larger than a bounded multiple of its text.
  core::Status ReadAny(MutView v, const element& e) {
    std::size_t bytes = 0;
    nlohmann::json tree = ToTree(e, bytes);
    if (auto st = Charge(bytes); !st) return st;
    *static_cast<nlohmann::json*>(v.data) = std::move(tree);
    return {};
  }

  core::Status ReadNull(MutView v) {
    const TypeInfo& t = *v.type;
    switch (t.kind) {
      case Kind::Value:
        return t.readJSON(v.data, core::JsonToken{});
      case Kind::Optional:
      case Kind::Ref:
      case Kind::List:
      case Kind::Map:
      case Kind::Any:
        t.clear(v.data);
        return {};
      case Kind::Bool:
      case Kind::Int:
      case Kind::Uint:
      case Kind::Float:
      case Kind::String:
      case Kind::Record:
        return {};
    }
    std::unreachable();
  }

  // Reads a number beyond the parser's range, given as its literal: a value type reads it as it
  // reads any number; a number or free-form value cannot hold it; anything else takes no number.
  core::Status ReadNumberBeyondRange(MutView v, std::string_view literal) {
    const TypeInfo& t = *v.type;
    switch (t.kind) {
      case Kind::Value: {
        core::JsonToken token;
        token.place = &place_;
        token.kind = core::JsonToken::Kind::Number;
        token.text = literal;
        return t.readJSON(v.data, token);
      }
      case Kind::Int:
      case Kind::Uint:
      case Kind::Float:
      case Kind::Any:
        return core::Fail(
            core::OutOfRangeError(core::Abbreviate(literal, core::kNumberCharacters), KindWords(t), &place_));
      default:
        return core::Fail(
            core::MismatchError(core::FoundJson(core::JsonKind::Number, literal), place_.ExpectedType(t)));
    }
  }

  core::Status ReadValueType(MutView v, const element& e) {
    core::JsonToken token;
    token.place = &place_;
    std::string literal;
    nlohmann::json tree;
    std::size_t treeBytes = 0;
    switch (e.type()) {
      case element_type::BOOL:
        token.kind = core::JsonToken::Kind::Bool;
        token.boolean = e.get_bool().value_unsafe();
        break;
      case element_type::STRING:
        token.kind = core::JsonToken::Kind::String;
        token.text = e.get_string().value_unsafe();
        break;
      case element_type::OBJECT:
      case element_type::ARRAY:
        token.kind = e.type() == element_type::OBJECT ? core::JsonToken::Kind::Object : core::JsonToken::Kind::Array;
        tree = ToTree(e, treeBytes);
        if (auto st = Charge(treeBytes); !st) return st;
        token.tree = &tree;
        break;
      default:
        token.kind = core::JsonToken::Kind::Number;
        literal = NumberLiteral(e);
        token.text = literal;
    }
    return v.type->readJSON(v.data, token);
  }

  core::Status ReadRecord(MutView v, const element& e) {
    KeyIndex& index = IndexOf(*v.type);
    place_.EnterRecord(*v.type);
    std::size_t position = 0;
    for (const auto field : ObjectOf(e)) {
      std::size_t at = 0;
      if (position < index.lastOrder.size() && (*index.fields)[index.lastOrder[position]].key == field.key) {
        at = index.lastOrder[position];
      } else if (const auto exact = index.exact.find(field.key); exact != index.exact.end()) {
        at = exact->second;
      } else if (const auto folded = index.folded.find(core::ToLower(field.key)); folded != index.folded.end()) {
        at = folded->second;
      } else if (options_.allowUnknownKeys) {
        continue;
      } else {
        return core::Fail(core::UnknownMemberError(field.key, RecordWords(*v.type)));
      }
      if (position >= index.lastOrder.size()) index.lastOrder.resize(position + 1);
      index.lastOrder[position++] = at;
      const KeyedField& keyed = (*index.fields)[at];
      // The member is named by its key as the input writes it.
      place_.EnterMember(field.key);
      if (auto st = Read(KeyedMemberForWriting(v.data, keyed), field.value); !st) return st;
      place_.Leave();
    }
    place_.LeaveRecord();
    return {};
  }

  KeyIndex& IndexOf(const TypeInfo& record) {
    auto [it, added] = indexes_.try_emplace(&record);
    if (added) {
      KeyIndex& index = it->second;
      index.fields = &KeyedFields(record, Format::JSON);
      for (std::size_t i = 0; i < index.fields->size(); ++i) {
        const std::string& key = (*index.fields)[i].key;
        index.exact.emplace(key, i);
        index.folded.emplace(core::ToLower(key), i);
      }
    }
    return it->second;
  }

  // The error for a value of another kind than `target` takes: what was found where what was
  // expected, the member named when inside a record.
  core::Status TypeError(const element& e, const TypeInfo& target) const {
    return core::Fail(core::MismatchError(Found(e), place_.ExpectedType(target)));
  }

  const JSONReadOptions& options_;
  BuildAccount account_;
  std::unordered_map<const TypeInfo*, KeyIndex> indexes_;
  ReadingPlace place_;
  bool readMarkedNumbers_ = false;
};

// Reads `text`, which the parser refused for a number, with `read` after MarkNumbersBeyondRange, so
// that a number beyond the parser's range fails where it was given. Fails in any case: when the
// reading takes every marked number (in values read as they are, or in skipped members), with the
// first of them.
core::Status ReadMarkedNumbers(std::string_view text, Reader& reader,
                               const std::function<core::Status(const element&)>& read) {
  auto marked = MarkNumbersBeyondRange(text);
  if (!marked) return core::Fail(marked.error());
  if (marked->first.empty()) return core::Fail(ParserError(simdjson::NUMBER_ERROR));
  simdjson::dom::parser parser;
  element root;
  if (const auto err = parser.allocate(marked->text.size(), kMaxJSONDepth); err != simdjson::SUCCESS) {
    return core::Fail(ParserError(err));
  }
  if (const auto err = parser.parse(marked->text).get(root); err != simdjson::SUCCESS) {
    return core::Fail(ParserError(err));
  }
  reader.TakeMarkedNumbers(true);
  auto status = read(root);
  reader.TakeMarkedNumbers(false);
  if (!status) return status;
  return core::Fail(core::OutOfRangeError(core::Abbreviate(marked->first, core::kNumberCharacters), NumberWords(64)));
}

}  // namespace

core::Status ReadJSONInto(MutView target, std::string_view input, const JSONReadOptions& options) {
  // Editors on some systems put a UTF-8 byte-order mark in front; it is no part of the value.
  if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
  simdjson::dom::parser parser;
  if (const auto err = parser.allocate(input.size(), kMaxJSONDepth); err != simdjson::SUCCESS) {
    return core::Fail(ParserError(err));
  }
  element root;
  // Most inputs hold exactly one value; only when the whole input does not parse is the first
  // value looked for, so that whatever follows it is ignored.
  if (parser.parse(input.data(), input.size(), options.readableTail < kJSONReadTail).get(root) != simdjson::SUCCESS) {
    const std::string_view first = FirstJSONValue(input);
    if (first.empty()) return core::Fail(core::NewError("EOF"));
    if (const auto err = parser.parse(first.data(), first.size()).get(root); err != simdjson::SUCCESS) {
      if (err != simdjson::NUMBER_ERROR) return core::Fail(ParserError(err));
      Reader reader(options, input.size(), "input");
      return ReadMarkedNumbers(first, reader, [&](const element& marked) { return reader.Read(target, marked); });
    }
  }
  if (options.boundByInput && target.type->kind == Kind::List && root.type() == element_type::ARRAY &&
      ArrayOf(root).size() > kMaxImportRecords) {
    return core::Fail(TooManyRecordsError());
  }
  return Reader(options, input.size(), "input").Read(target, root);
}

namespace {

// Bytes of elements parsed at once by JSONListDecoder: the parser's working memory is a few times this.
constexpr std::size_t kBatchBytes = 64 << 10;
// Room reserved for a list is never more than this many times the text announced.
constexpr std::size_t kReserveBytesPerTextByte = 4;

}  // namespace

struct JSONListDecoder::State {
  enum class Mode {
    Start,  // nothing but white space has arrived yet
    Array,  // an array read into a list, a batch at a time
    Whole,  // anything else, collected and read whole at the end
    Done,   // the array ended; whatever follows is ignored
    Failed,
  };

  State(MutView list, const JSONReadOptions& readOptions)
      : target(list), options(readOptions), reader(options, 0, "answer") {}

  // Decides what the text is once its first value begins.
  void Decide() {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (text.size() < kMark.size() && kMark.starts_with(text)) return;
    std::size_t at = text.starts_with(kMark) ? kMark.size() : 0;
    while (at < text.size() && IsJSONSpace(text[at])) ++at;
    if (at == text.size()) return;
    if (text[at] != '[' || target.type->kind != Kind::List) {
      mode = Mode::Whole;
      return;
    }
    mode = Mode::Array;
    scanAt = at;
    target.type->listSetEmpty(target.data);
  }

  // Finds the elements that have arrived whole and reads them a batch at a time.
  core::Status Scan() {
    for (;;) {
      const JSONArrayScanner::Step step = scanner.Next(text, scanAt);
      switch (step.token) {
        case JSONArrayScanner::Token::More:
          return {};
        case JSONArrayScanner::Token::Malformed:
          return Broken();
        case JSONArrayScanner::Token::Open:
          separators = {step.begin};
          break;
        case JSONArrayScanner::Token::Element:
          afterElement = true;
          continue;
        case JSONArrayScanner::Token::Comma:
          separators.push_back(step.begin);
          if (step.begin - separators.front() >= kBatchBytes) {
            if (auto st = ReadBatch(separators.size() - 1); !st) return st;
          }
          break;
        case JSONArrayScanner::Token::Close:
          // Only an empty array closes without an element before its ']'.
          return Close(step.begin, afterElement ? separators.size() : 0);
      }
      afterElement = false;
    }
  }

  // Ends the array at its ']' at `at`, reading the elements still unread.
  core::Status Close(std::size_t at, std::size_t unread) {
    separators.push_back(at);
    if (unread > 0) {
      if (auto st = ReadBatch(unread); !st) return st;
    }
    mode = Mode::Done;
    return {};
  }

  // Reads the `count` elements after the first separator as one array: the separators around them
  // become its brackets (the first is read already, the last is rewritten by the next batch).
  core::Status ReadBatch(std::size_t count) {
    const std::size_t open = separators.front();
    const std::size_t close = separators[count];
    text[open] = '[';
    text[close] = ']';
    if (!parserReady) {
      if (const auto err = parser.allocate(2 * kBatchBytes, kMaxJSONDepth); err != simdjson::SUCCESS) {
        return Fail(ParserError(err));
      }
      parserReady = true;
    }
    element batch;
    // The text always keeps kJSONReadTail bytes of room behind its end.
    if (const auto err = parser.parse(text.data() + open, close + 1 - open, false).get(batch);
        err != simdjson::SUCCESS) {
      if (err != simdjson::NUMBER_ERROR) return Fail(ParserError(err));
      return Fail(
          ReadMarkedNumbers(std::string_view(text).substr(open, close + 1 - open), reader, [&](const element& marked) {
            return reader.AppendItems(target, ArrayOf(marked), room);
          }).error());
    }
    reader.SetInputBytes(std::max(received, expectedBytes));
    if (!readSome) ReserveFor(count, close - open);
    if (auto st = reader.AppendItems(target, ArrayOf(batch), room); !st) return Fail(st.error());
    readSome = true;
    separators.erase(separators.begin(), separators.begin() + static_cast<std::ptrdiff_t>(count));
    begin = close;
    return {};
  }

  // Reserves the list's room for the elements the announced text holds, judged by the first
  // batch, within a bound on what the text may cost and within what the reading may build.
  void ReserveFor(std::size_t count, std::size_t bytes) {
    if (expectedBytes == 0 || count == 0) return;
    const std::size_t perElement = std::max<std::size_t>(1, target.type->element().byteSize);
    const std::size_t estimate = expectedBytes / std::max<std::size_t>(1, bytes / count) + count;
    const std::size_t bound = expectedBytes / perElement * kReserveBytesPerTextByte;
    try {
      // Room the limit does not allow is left out; the first batch itself is counted when it is read.
      (void)reader.Reserve(target, room, 0, std::min(estimate + estimate / 8, bound));
    } catch (const std::bad_alloc&) {
      // Without the room the list grows as it goes.
    }
  }

  // A text that is no well-formed array. While it is still held whole, it is collected to the end
  // and read whole, so that its fault reads as ReadJSONInto tells it; otherwise the fault is told
  // of the part that follows what was read.
  core::Status Broken() {
    if (!readSome) {
      mode = Mode::Whole;
      return {};
    }
    const std::size_t open = separators.front();
    text[open] = '[';
    element ignored;
    auto err = parser.parse(text.data() + open, text.size() - open, false).get(ignored);
    if (err == simdjson::SUCCESS) err = simdjson::TAPE_ERROR;
    return Fail(ParserError(err));
  }

  core::Status Fail(core::Error error) {
    mode = Mode::Failed;
    failure = core::Fail(error);
    return failure;
  }

  MutView target;
  const JSONReadOptions options;
  Reader reader;
  Mode mode = Mode::Start;
  // What has arrived; text[begin] on is not read yet.
  std::string text;
  std::size_t begin = 0;
  // In array mode: the '[' or ',' before the first unread element, then the ',' after each
  // element found whole.
  std::vector<std::size_t> separators;
  // Where the search for the next element or separator goes on.
  std::size_t scanAt = 0;
  JSONArrayScanner scanner;
  // Whether the last token found was an element (the ']' after it ends a batch of them).
  bool afterElement = false;
  // Whether a batch was read, so that `text` no longer holds the whole text.
  bool readSome = false;
  // The elements the list holds room for, all of it counted as built.
  std::size_t room = 0;
  std::size_t expectedBytes = 0;
  // The bytes of text that arrived.
  std::size_t received = 0;
  simdjson::dom::parser parser;
  bool parserReady = false;
  core::Status failure;
};

JSONListDecoder::JSONListDecoder(MutView target, const JSONReadOptions& options)
    : state_(std::make_unique<State>(target, options)) {}

JSONListDecoder::~JSONListDecoder() = default;

void JSONListDecoder::ExpectBytes(std::size_t total) { state_->expectedBytes = total; }

bool JSONListDecoder::Failed() const { return state_->mode == State::Mode::Failed; }

core::Status JSONListDecoder::Take(std::string_view piece) {
  State& s = *state_;
  if (s.mode == State::Mode::Done || s.mode == State::Mode::Failed) return s.failure;
  if (s.begin > 0) {
    // What was read makes room for what comes; positions move with the text.
    s.text.erase(0, s.begin);
    for (std::size_t& at : s.separators) at -= s.begin;
    s.scanAt -= s.begin;
    s.begin = 0;
  }
  const std::size_t needed = s.text.size() + piece.size() + kJSONReadTail;
  if (s.text.capacity() < needed) s.text.reserve(std::max(needed, 2 * s.text.capacity()));
  s.text.append(piece);
  s.received += piece.size();
  if (s.mode == State::Mode::Start) s.Decide();
  if (s.mode == State::Mode::Array) return s.Scan();
  return {};
}

core::Status JSONListDecoder::Finish() {
  State& s = *state_;
  switch (s.mode) {
    case State::Mode::Done:
    case State::Mode::Failed:
      return s.failure;
    case State::Mode::Array:
      if (s.readSome) return s.Broken();
      [[fallthrough]];
    case State::Mode::Start:
    case State::Mode::Whole: {
      JSONReadOptions whole = s.options;
      whole.readableTail = s.text.capacity() - s.text.size();
      s.mode = State::Mode::Done;
      s.failure = ReadJSONInto(s.target, s.text, whole);
      return s.failure;
    }
  }
  std::unreachable();
}

}  // namespace dz::recordio
