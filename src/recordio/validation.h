#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/fmt.h"
#include "core/i18n.h"
#include "core/types/is_empty.h"
#include "recordio/type_info.h"

namespace dz::recordio {

// The context through which a record's Validate reports its findings.
class IValidationContext {
 public:
  virtual ~IValidationContext() = default;

  // Adds a finding for `field` whose message is the catalogue text of `key` formatted with `args`
  // (each argument first turned into its default text).
  virtual void AddItemArgs(std::string_view field, std::string_view key, std::span<const core::Arg> args) = 0;
  // The catalogue text of `key` in the context's language, formatted with `args`.
  virtual std::string SprintfArgs(std::string_view key, std::span<const core::Arg> args) const = 0;

  // Adds a finding (see AddItemArgs).
  template <class... A>
  void AddItem(std::string_view field, std::string_view key, const A&... args) {
    const std::array<core::Arg, sizeof...(A)> list{core::Arg(args)...};
    AddItemArgs(field, key, list);
  }
  // Adds a finding when `value` is empty by the platform's emptiness test.
  template <class T, class... A>
  void AddIfEmpty(std::string_view field, const T& value, std::string_view key, const A&... args) {
    if (core::IsEmpty(value)) AddItem(field, key, args...);
  }
  // Translates and formats `key` (see SprintfArgs).
  template <class... A>
  std::string Sprintf(std::string_view key, const A&... args) const {
    const std::array<core::Arg, sizeof...(A)> list{core::Arg(args)...};
    return SprintfArgs(key, list);
  }
};

// One finding: the field it concerns (may be empty) and its message.
struct ValidationItem {
  // The field it concerns; may be empty.
  std::string Field;
  // The message.
  core::Error Error;
};

// The findings of one record, in the order they were added.
using ValidationItems = std::vector<ValidationItem>;

// The validation of one record: its language, the record and the findings collected so far.
class ValidationObject : public IValidationContext, public core::i18n::LanguageContext {
 public:
  // A validation of `object` in `language`, without findings.
  ValidationObject(std::string language, ConstView object);

  using core::i18n::LanguageContext::Sprintf;

  // The findings so far.
  ValidationItems Items;
  // The record under validation.
  ConstView Object;

  // Runs the record's own rules, then the check of its mandatory members.
  void Validate();
  // Runs the record's own rules when it has any.
  void validateIfPossible(ConstView value);
  // Adds "field_must_be_set" under `prefix` + tag for every absent reference tagged `mandatory`,
  // also inside records held by value (not inside records held by reference).
  void validateMandatory(ConstView value, std::string_view prefix);
  // The record's identifier when it has one, else the empty text.
  std::string GetID() const;

  void AddItemArgs(std::string_view field, std::string_view key, std::span<const core::Arg> args) override;
  std::string SprintfArgs(std::string_view key, std::span<const core::Arg> args) const override;

  // The findings as text: one line per finding ("field: message", or the message alone), the
  // identifier before the first line when there is one; empty without findings.
  std::string String() const;
  // An error with the text of String, or success without findings.
  core::Status Error() const;
};

// The validations of the records of one run, in record order.
class ValidationObjectList : public core::i18n::LanguageContext {
 public:
  // One validation per record, each in `language`.
  ValidationObjectList(std::string language, std::span<const ConstView> records);

  // The validations.
  std::vector<ValidationObject> Objects;

  // Validates every record in order.
  void Validate();
  // The texts of the records with findings, each under "*** n/total ***" (numbered over all
  // records), joined by line ends; empty when no record has findings.
  std::string String() const;
  // An error with the text of String, or success when no record has findings.
  core::Status Error() const;
};

// How much of a validation run's findings ValidateAll shows; the rest is counted.
struct ReportLimits {
  // The most records whose findings are shown in full.
  std::size_t records = 100;
  // The most bytes the shown findings may take; the first record with findings is always shown,
  // its text abbreviated to this size.
  std::size_t bytes = 64u << 10;
};

// Validates every record (own rules and mandatory members) in `language` and gives one error
// that lists the findings as ValidationObjectList::String does, or success when there are none.
// Records are validated one at a time, so memory does not grow with the findings: beyond `limits`
// records with findings are only counted, and a last line says how many were left out.
core::Status ValidateAll(std::string_view language, std::span<const ConstView> records,
                         const ReportLimits& limits = {});

// ValidateAll over a list of records (or references to records) of one type.
template <class T>
core::Status ValidateAllIfPossible(std::string_view language, const std::vector<T>& records) {
  std::vector<ConstView> views;
  views.reserve(records.size());
  for (const T& record : records) views.push_back(View(record));
  return ValidateAll(language, views);
}

}  // namespace dz::recordio
