/*
 * Collects validation findings for records and turns them into error text. A ValidationObject runs
 * a record's own validate hook with itself as the context, then walks the members for absent
 * mandatory references. Findings land in Items, and String formats them under the record's
 * identifier. ValidationObjectList keeps one object per record and numbers their reports.
 * ValidateAll instead validates records one at a time and caps the output with ReportLimits.
 */
#include "recordio/validation.h"

#include <utility>

#include "core/terminal_text.h"

namespace dz::recordio {
namespace {

// Appends the report of record `number` of `total` (its findings as `text`), on a new line.
void AppendRecordReport(std::string& out, const core::i18n::LanguageContext& language, std::size_t number,
                        std::size_t total, std::string_view text) {
  // The separator goes only between reports, so the text never starts with a line end.
  if (!out.empty()) out += '\n';
  out += language.Sprintf("vol_msg|[%d/%d]: %s", number, total, text);
}

}  // namespace

ValidationObject::ValidationObject(std::string language, ConstView object) : Object(object) {
  SetLanguage(std::move(language));
}

void ValidationObject::Validate() {
  // Own rules run first, so their findings come before the mandatory-member findings in Items.
  validateIfPossible(Object);
  validateMandatory(Object, "");
}

void ValidationObject::validateIfPossible(ConstView value) {
  value = Deref(value);
  // Only records with a validate hook are run, and the hook receives this object as its
  // IValidationContext.
  if (value && value.type->kind == Kind::Record && value.type->validate != nullptr) {
    value.type->validate(value.data, *this);
  }
}

void ValidationObject::validateMandatory(ConstView value, std::string_view prefix) {
  value = Deref(value);
  if (!value || value.type->kind != Kind::Record) return;
  for (const Member& m : value.type->members) {
    const TypeInfo& type = m.type();
    const void* member = m.Of(value.data);
    const std::string_view tag = m.tag.Get("mandatory");
    // Only optional and reference members can be absent; a null boxGet result is the absent case.
    const bool reference = type.kind == Kind::Optional || type.kind == Kind::Ref;
    // An empty tag means the member is not mandatory; the tag text itself becomes the reported
    // field name after prefix.
    if (!tag.empty() && reference && type.boxGet(member) == nullptr) {
      AddItem(std::string(prefix) + std::string(tag), "field_must_be_set");
    }
    // The prefix is passed on unchanged, so findings inside a nested record are not qualified by
    // the parent member's name.
    if (type.kind == Kind::Record) validateMandatory(ConstView{&type, member}, prefix);
  }
}

std::string ValidationObject::GetID() const {
  const ConstView record = Deref(Object);
  // Any missing piece gives an empty identifier, and String then uses the blank_msg form.
  if (!record || record.type->kind != Kind::Record || record.type->getID == nullptr) return {};
  return record.type->getID(record.data);
}

void ValidationObject::AddItemArgs(std::string_view field, std::string_view key, std::span<const core::Arg> args) {
  std::vector<std::string> texts;
  texts.reserve(args.size());
  for (const core::Arg& arg : args) {
    // String arguments are kept as they are; others are formatted one at a time with "%v", so the
    // catalogue text only ever sees strings.
    texts.push_back(arg.kind() == core::Arg::Kind::String ? arg.text() : core::SprintfArgs("%v", std::span(&arg, 1)));
  }
  const std::vector<core::Arg> textArgs(texts.begin(), texts.end());
  Items.push_back(ValidationItem{std::string(field), core::Error(SprintfArgs(key, textArgs))});
}

std::string ValidationObject::SprintfArgs(std::string_view key, std::span<const core::Arg> args) const {
  // An empty language falls back to "en".
  return core::i18n::TlArgs(Language.empty() ? std::string_view("en") : std::string_view(Language), key, args);
}

std::string ValidationObject::String() const {
  if (Items.empty()) return {};
  std::string body;
  for (const ValidationItem& item : Items) {
    if (!body.empty()) body += '\n';
    // A finding without a field shows its message alone.
    body += core::IsEmptyText(item.Field) ? item.Error.Text() : Sprintf("vo_msg|%s: %s", item.Field, item.Error.Text());
  }
  const std::string id = GetID();
  if (core::IsEmptyText(id)) return Sprintf("blank_msg|%s", body);
  return Sprintf("vo_msg|%s: %s", id, body);
}

core::Status ValidationObject::Error() const {
  if (Items.empty()) return {};
  std::string text = String();
  if (text.empty()) return {};
  return core::Fail(core::Error(std::move(text)));
}

ValidationObjectList::ValidationObjectList(std::string language, std::span<const ConstView> records) {
  SetLanguage(language);
  Objects.reserve(records.size());
  for (const ConstView& record : records) Objects.emplace_back(language, record);
}

void ValidationObjectList::Validate() {
  for (ValidationObject& object : Objects) object.Validate();
}

std::string ValidationObjectList::String() const {
  std::string out;
  for (std::size_t i = 0; i < Objects.size(); ++i) {
    const std::string text = Objects[i].String();
    // A record without findings is skipped but keeps its number, because i + 1 counts all records.
    if (!core::IsEmptyText(text)) AppendRecordReport(out, *this, i + 1, Objects.size(), text);
  }
  return out;
}

core::Status ValidationObjectList::Error() const {
  std::string text = String();
  if (core::IsEmptyText(text)) return {};
  return core::Fail(core::Error(std::move(text)));
}

core::Status ValidateAll(std::string_view language, std::span<const ConstView> records, const ReportLimits& limits) {
  core::i18n::LanguageContext context;
  context.SetLanguage(std::string(language));
  std::string out;
  std::size_t shown = 0;
  std::size_t left = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    ValidationObject object{std::string(language), records[i]};
    object.Validate();
    if (object.Items.empty()) continue;
    const std::string text = object.String();
    if (core::IsEmptyText(text)) continue;
    // With records = 2 and five records with findings, the first two are shown and left ends at 3.
    // The byte check never applies to the first shown record, so at least one report always
    // appears.
    if (shown == limits.records || (shown > 0 && out.size() + text.size() > limits.bytes)) {
      ++left;
      continue;
    }
    // Abbreviate caps each single report, which matters most for the first one, since it bypasses
    // the byte check.
    AppendRecordReport(out, context, i + 1, records.size(), core::Abbreviate(text, limits.bytes));
    ++shown;
  }
  if (out.empty()) return {};
  if (left > 0) out += core::Sprintf("\n… and %d more records with findings", left);
  return core::Fail(core::Error(std::move(out)));
}

}  // namespace dz::recordio
