#pragma once

// Records that the reader tests fill from every input format: value types of the platform,
// embedded parts (inline and nested), lists, references and members that cells do not fill.

#include <cstdint>
#include <optional>
#include <string>

#include "core/types/boolean.h"
#include "core/types/currency.h"
#include "core/types/date_de.h"
#include "core/types/iban.h"
#include "core/types/time.h"
#include "core/types/uuid.h"
#include "recordio/json_writer.h"
#include "recordio/type_info.h"

namespace dz::recordio::readertest {

// The key part, flattened everywhere.
struct Key {
  core::UUID ID;
};
inline void describe(RecordBuilder<Key>& b) { b.field<&Key::ID>(R"(json:"id" yaml:"id" csv:"id")"); }

// A part that YAML nests under "contact".
struct Contact {
  std::optional<std::string> Email;
  std::optional<std::string> Phone;
};
inline void describe(RecordBuilder<Contact>& b) {
  b.field<&Contact::Email>(R"(json:"email" yaml:"email" csv:"email")")
      .field<&Contact::Phone>(R"(json:"phone" yaml:"phone" csv:"phone")");
}

// A list element.
struct Item {
  std::string Name;
  std::int64_t Qty = 0;
};
inline void describe(RecordBuilder<Item>& b) {
  b.field<&Item::Name>(R"(json:"name" yaml:"name")").field<&Item::Qty>(R"(json:"qty" yaml:"qty")");
}

// A customer with one member of each kind the readers fill.
struct Customer {
  Key key;
  Contact contact;
  std::string Name;
  std::string REF;
  std::string City;
  std::string Zip;
  std::int64_t Count = 0;
  int Small = 0;
  std::uint32_t Unsigned = 0;
  double Score = 0;
  float Ratio = 0;
  bool Active = false;
  std::optional<bool> Verified;
  std::optional<core::Time> Created;
  core::Currency Amount;
  std::optional<core::CurrencyDE> Fee;
  core::Bool10 Flag;
  core::BoolJN Consent;
  core::DateDE Due;
  std::optional<core::Iban> Iban;
  List<std::string> Tags;
  List<Item> Items;
  Ref<Customer> Parent;
};
inline void describe(RecordBuilder<Customer>& b) {
  b.part<&Customer::key>(R"(json:",inline" yaml:",inline")")
      .part<&Customer::contact>("")
      .field<&Customer::Name>(R"(json:"name" yaml:"name" csv:"name")")
      .field<&Customer::REF>(R"(json:"ref" yaml:"ref" csv:"ref")")
      .field<&Customer::City>(R"(json:"city" yaml:"city" csv:"city")")
      .field<&Customer::Zip>(R"(json:"zip" yaml:"zip" csv:"zip")")
      .field<&Customer::Count>(R"(json:"count" yaml:"count" csv:"count")")
      .field<&Customer::Small>(R"(json:"small" yaml:"small" csv:"small")")
      .field<&Customer::Unsigned>(R"(json:"unsigned" yaml:"unsigned")")
      .field<&Customer::Score>(R"(json:"score" yaml:"score" csv:"score")")
      .field<&Customer::Ratio>(R"(json:"ratio" yaml:"ratio" csv:"ratio")")
      .field<&Customer::Active>(R"(json:"active" yaml:"active" csv:"active")")
      .field<&Customer::Verified>(R"(json:"verified" yaml:"verified" csv:"verified")")
      .field<&Customer::Created>(R"(json:"created" yaml:"created" csv:"created")")
      .field<&Customer::Amount>(R"(json:"amount" yaml:"amount" csv:"amount")")
      .field<&Customer::Fee>(R"(json:"fee" yaml:"fee" csv:"fee")")
      .field<&Customer::Flag>(R"(json:"flag" yaml:"flag" csv:"flag")")
      .field<&Customer::Consent>(R"(json:"consent" yaml:"consent" csv:"consent")")
      .field<&Customer::Due>(R"(json:"due" yaml:"due" csv:"due")")
      .field<&Customer::Iban>(R"(json:"iban" yaml:"iban" csv:"iban")")
      .field<&Customer::Tags>(R"(json:"tags" yaml:"tags" csv:"tags")")
      .field<&Customer::Items>(R"(json:"items" yaml:"items" xml:"Items>Item")")
      .field<&Customer::Parent>(R"(json:"parent,omitempty" yaml:"parent,omitempty")");
}

// A customer whose members all have a column, as the table round trips need.
inline Customer TableCustomer(int n) {
  Customer c;
  c.key.ID = core::MustParseUUID("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a" + std::to_string(10 + n % 90));
  c.contact.Email = "kunde" + std::to_string(n) + "@example.org";
  c.Name = n % 2 ? "Müller; Söhne \"GmbH\"" : "Ada, Lovelace";
  c.REF = "R-" + std::to_string(n);
  c.City = "Köln";
  c.Zip = "01234";
  c.Count = 1000 + n;
  c.Score = 1234.5;
  c.Ratio = 0.75f;
  c.Active = n % 2 == 0;
  c.Verified = true;
  c.Created = core::Time::Unix(1722760000 + n, 0);
  c.Amount = core::Currency(1234.56);
  c.Fee = core::CurrencyDE(7.5);
  c.Flag = core::Bool10(true);
  c.Consent = core::BoolJN(n % 2 == 1);
  c.Due = core::DateDE(core::Time::Unix(1722729600, 0));
  c.Iban = core::NewIbanFromString("DE89370400440532013000").value();
  c.Tags = {"a", "b c"};
  return c;
}

// A customer with nested members, lists and a parent, as the keyed formats carry them.
inline Customer FullCustomer() {
  Customer c = TableCustomer(1);
  c.contact.Phone = "+49 221 1234";
  c.Small = -7;
  c.Unsigned = 42;
  c.Items = {Item{"pen", 3}, Item{"ink <black> & blue", 1}};
  Customer parent;
  parent.Name = "Holding";
  // YAML writes a list that was never set like an empty one; these read back alike everywhere.
  parent.Tags.SetEmpty();
  parent.Items.SetEmpty();
  c.Parent = Ref<Customer>(parent);
  return c;
}

// The compact JSON of a value, for comparing records.
template <class T>
std::string AsJSON(const T& value) {
  return ToJSON(value).value();
}

}  // namespace dz::recordio::readertest
