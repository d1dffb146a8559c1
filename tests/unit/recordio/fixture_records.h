/*
 * Shared fixture records for the record I/O tests: Money and Results are value types given
 * ValueTraits specializations, and the records register their members through describe functions
 * on RecordBuilder. part embeds a struct whose members stand in its place, and field registers a
 * member with its per-format tags. Member order in describe fixes the path indices the tests
 * check. SamplePerson and SampleAccount build filled instances with values chosen to exercise
 * escaping, ordering and number printing.
 */
#pragma once

// Small records that cover every member kind of the field model, shared by the
// record I/O tests.

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/types/value_traits.h"
#include "recordio/type_info.h"

namespace dz::recordio::fixture {

// An amount in cents; a value type of the tests.
struct Money {
  // Signed, so Text handles negative amounts by printing a sign and the absolute value.
  std::int64_t cents = 0;
};

// A map value type that writes its XML as child elements.
struct Results {
  std::map<std::string, std::string> entries;
};

}  // namespace dz::recordio::fixture

template <>
struct dz::core::ValueTraits<dz::recordio::fixture::Money> {
  using Money = dz::recordio::fixture::Money;
  static constexpr std::string_view Name = "fixture.Money";
  static constexpr ValueNoun Noun{"amount", "amounts"};
  static std::string Text(const Money& m) {
    // For 1250 cents the text is "12.50"; for -5 cents a is 5, the cents pad to "05" and the text
    // is "-0.05".
    const std::int64_t a = m.cents < 0 ? -m.cents : m.cents;
    std::string cents = std::to_string(a % 100);
    if (cents.size() < 2) cents.insert(0, "0");
    return (m.cents < 0 ? "-" : "") + std::to_string(a / 100) + "." + cents;
  }
  static void AppendJSON(std::string& out, const Money& m) { out += Text(m); }
  // YAML gets a number, so 1250 cents become 12.5.
  static nlohmann::json YAML(const Money& m) { return static_cast<double>(m.cents) / 100; }
  static std::string XML(const Money& m) { return Text(m); }
  static Status ReadJSON(Money&, const JsonToken&) { return {}; }
  static Status ReadYAML(Money&, const YamlToken&) { return {}; }
  static Status ReadXML(Money&, std::string_view) { return {}; }
  static Status ReadText(Money&, std::string_view) { return {}; }
  // Zero cents is empty, which drives core::IsEmpty and omitempty for Money members.
  static bool IsEmpty(const Money& m) { return m.cents == 0; }
};

template <>
struct dz::core::ValueTraits<dz::recordio::fixture::Results> {
  using Results = dz::recordio::fixture::Results;
  static constexpr std::string_view Name = "fixture.Results";
  static constexpr ValueNoun Noun{"object of results", "objects of results"};
  // Dumps the map as JSON, whose keys come out sorted because std::map orders them.
  static std::string Text(const Results& r) { return nlohmann::json(r.entries).dump(); }
  static void AppendJSON(std::string& out, const Results& r) { out += Text(r); }
  static nlohmann::json YAML(const Results& r) { return nlohmann::json(r.entries); }
  static std::string XML(const Results& r) { return Text(r); }
  // Each entry becomes a Field element with Name and Value children; an empty map gives an empty
  // object so no children are written.
  static nlohmann::json XMLTree(const Results& r) {
    nlohmann::json fields = nlohmann::json::array();
    for (const auto& [k, v] : r.entries) fields.push_back({{"Name", k}, {"Value", v}});
    return r.entries.empty() ? nlohmann::json::object() : nlohmann::json{{"Field", fields}};
  }
  static Status ReadJSON(Results&, const JsonToken&) { return {}; }
  static Status ReadYAML(Results&, const YamlToken&) { return {}; }
  static Status ReadXML(Results&, std::string_view) { return {}; }
  static Status ReadText(Results&, std::string_view) { return {}; }
  static bool IsEmpty(const Results& r) { return r.entries.empty(); }
};

namespace dz::recordio::fixture {

// The key part.
struct Key {
  std::string ID;
};
inline void describe(RecordBuilder<Key>& b) {
  // ID is shortened only under human; the list tag names the same column without the flag.
  b.field<&Key::ID>(R"(json:"id" yaml:"id" csv:"id" human:"ID,shorten" wide:"ID" list:"id" quiet:"true")");
}

// A part flattened everywhere.
struct Notes {
  std::optional<std::string> Notes;
};
inline void describe(RecordBuilder<Notes>& b) { b.field<&Notes::Notes>(R"(json:"notes" yaml:"notes" csv:"notes")"); }

// A part that YAML nests under "address".
struct Address {
  std::optional<std::string> Street;
  std::optional<std::string> City;
};
inline void describe(RecordBuilder<Address>& b) {
  // Street has no human tag and City no wide tag, so each column appears in only one of those
  // console forms.
  b.field<&Address::Street>(R"(json:"street" yaml:"street" csv:"street" wide:"Street")")
      .field<&Address::City>(R"(json:"city" yaml:"city" csv:"city" human:"City")");
}

// A part without members.
struct Dto {};
inline void describe(RecordBuilder<Dto>&) {}

// A list element record.
struct Service {
  std::string ID;
  std::optional<Money> Price;
  fixture::Results Results;
};
inline void describe(RecordBuilder<Service>& b) {
  b.field<&Service::ID>(R"(json:"id" yaml:"id")")
      .field<&Service::Price>(R"(json:"price,omitempty")")
      .field<&Service::Results>(R"(json:"results,omitempty" yaml:"results,omitempty" xml:"Results,omitempty")");
}

// A record with every member kind, recursive through Manager.
struct Person {
  Key key;
  Notes notes;
  Address address;
  Dto dto;
  std::string Name;
  std::optional<int> Age;
  std::optional<Money> Balance;
  bool Active = false;
  double Score = 0;
  List<std::string> Tags;
  List<Service> Services;
  Ref<Person> Manager;
  std::map<std::string, nlohmann::json> Extra;
  std::string Secret;
};
inline void describe(RecordBuilder<Person>& b) {
  // Key and notes are inline under JSON and YAML; address and dto have no tags. Member indices
  // follow this order: key 0, notes 1, address 2, dto 3, Name 4.
  b.part<&Person::key>(R"(json:",inline" yaml:",inline")")
      .part<&Person::notes>(R"(json:",inline" yaml:",inline")")
      .part<&Person::address>("")
      .part<&Person::dto>("")
      .field<&Person::Name>(R"(json:"name" yaml:"name" csv:"name" human:"Name" list:"name")")
      .field<&Person::Age>(R"(json:"age,omitempty" yaml:"age,omitempty" csv:"age" wide:"Age")")
      .field<&Person::Balance>(R"(json:"balance" yaml:"balance" csv:"balance" human:"Balance")")
      .field<&Person::Active>(R"(json:"active" yaml:"active" csv:"active")")
      .field<&Person::Score>(R"(json:"score" yaml:"score")")
      .field<&Person::Tags>(R"(json:"tags,omitempty" yaml:"tags,omitempty" csv:"tags" human:"Tags")")
      .field<&Person::Services>(R"(json:"services" yaml:"services" xml:"Services>Service")")
      .field<&Person::Manager>(R"(json:"manager,omitempty" yaml:"manager,omitempty")")
      .field<&Person::Extra>(R"(json:"extra,omitempty" yaml:"extra,omitempty" xml:"-")")
      .field<&Person::Secret>(R"(json:"-" yaml:"-" xml:"-" csv:"-" xlsx:"secret")");
}

// A filled person: two services, tags, a manager and extra values.
inline Person SamplePerson() {
  Person p;
  p.key.ID = "a1b2c3d4-0000";
  // Holds angle brackets, an ampersand and quotes so each format's escaping is exercised.
  p.notes.Notes = "likes <tea> & \"cake\"";
  // A non-ASCII city checks that text passes through unchanged; Street stays absent and gives an
  // empty cell.
  p.address.City = "Köln";
  p.Name = "Ada";
  p.Age = 36;
  // 1250 cents, printed as "12.50".
  p.Balance = Money{1250};
  p.Active = true;
  p.Score = 2.5;
  p.Tags = {"x", "y"};
  Service s1;
  s1.ID = "s1";
  s1.Price = Money{100};
  // Inserted out of order; std::map keeps them as a then b.
  s1.Results.entries = {{"b", "2"}, {"a", "1"}};
  Service s2;
  // s2 has no price and no results, so its omitempty members are dropped.
  s2.ID = "s2";
  p.Services = {s1, s2};
  Person boss;
  boss.key.ID = "boss";
  boss.Name = "Grace";
  p.Manager = Ref<Person>(boss);
  // 1e21 checks exponent printing of large numbers, and "a<b" checks escaping inside map values.
  p.Extra = {{"n", 1}, {"f", 1e21}, {"s", "a<b"}};
  p.Secret = "hidden";
  return p;
}

}  // namespace dz::recordio::fixture

#include "core/types/boolean.h"
#include "core/types/currency.h"
#include "core/types/json_object.h"
#include "core/types/time.h"
#include "core/types/uuid.h"

namespace dz::recordio::fixture {

// A record made of the platform's own value types.
struct Account {
  core::UUID ID;
  std::optional<core::Time> LastLogin;
  std::optional<core::Currency> Limit;
  core::Bool10 Enabled;
  std::optional<core::UUID> ClientID;
  core::JsonObject Settings;
};
inline void describe(RecordBuilder<Account>& b) {
  b.field<&Account::ID>(R"(json:"id" yaml:"id" csv:"id" human:"ID,shorten" list:"id" quiet:"true")")
      .field<&Account::LastLogin>(R"(json:"lastLogin" yaml:"lastLogin" csv:"lastLogin" human:"Last Login")")
      .field<&Account::Limit>(R"(json:"limit" yaml:"limit" csv:"limit" human:"Limit")")
      .field<&Account::Enabled>(R"(json:"enabled" yaml:"enabled" csv:"enabled" human:"Enabled")")
      .field<&Account::ClientID>(R"(json:"clientId,omitempty" yaml:"clientId,omitempty" csv:"clientId")")
      .field<&Account::Settings>(R"(json:"settings,omitempty" yaml:"settings,omitempty" xml:"-")");
}

// An account with every member set.
inline Account SampleAccount() {
  Account a;
  a.ID = core::MustParseUUID("5f0c2a9e-1b7d-4c3a-9e2f-0a1b2c3d4e5f");
  a.LastLogin = core::NewTime(1700000000123);
  a.Limit = core::Currency(1234.5);
  a.Enabled = core::Bool10(true);
  // A present optional holding the nil UUID, which core::IsEmpty counts as empty.
  a.ClientID = core::NilUUID();
  a.Settings = core::JsonObject(nlohmann::json{{"theme", "dark"}, {"size", 2}});
  return a;
}

}  // namespace dz::recordio::fixture
