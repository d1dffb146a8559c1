/*
 * Resolves spreadsheet column headers to a record's column names. A fixed alias table is
 * lower-cased once, on first use, and then kept. Each header is lower-cased and tried as a column
 * name first, then through the table.
 */
#include "recordio/header_alias.h"

#include "core/unicode.h"

namespace dz::recordio {
namespace {

// The alternative headers exactly as users' spreadsheets write them.
std::map<std::string, std::string> RawAliases() {
  // Several headers share one target, such as "Telefon" and "Telefonnummer" both giving "Phone".
  // Targets are lower-cased before use.
  return {
      {"ZEWT-Nummer", "REF"},
      {"Ausführendes Unternehmen", "CompanyName"},
      {"Straße + Hausnummer", "Street"},
      {"E-Mail", "Email"},
      {"Ort", "City"},
      {"Telefonnummer", "Phone"},
      {"Telefon", "Phone"},
      {"UST-ID", "TaxID"},
      {"UStID", "TaxID"},
      {"Postleitzahl", "Zip"},
      {"PLZ", "Zip"},
      {"Bank", "BankName"},
      {"Annahme von Geringaufträgen", "AcceptMinors"},
      {"Kundennummer", "REF"},
      {"Straße", "Street"},
      {"AnsprechpartnerName", "LastName"},
      {"gname", "gName1"},
      {"forderungsbegründung", "Forderungsbegruendung"},
      {"ursprungsgelaeubiger", "gUrsprungsglaeubiger"},
      {"hrbb", "CommercialRegister"},
      {"amtsgericht", "districtcourt"},
      {"dsbname", "LastName"},
      {"dsbmail", "Email"},
      {"dsbtelefon", "Phone"},
      {"Kapazität", "Capacity"},
      {"Firmenname", "CompanyName"},
      {"geschäftsführer", "GeneralManager"},
      {"emailabrechnung", "InvoiceEmail"},
      {"emailstatusmail", "StatusEmail"},
      {"emailrechnung", "InvoiceEmail"},
      {"emaillieferschein", "DeliveryEmail"},
      {"telefonansprechpartner", "Phone"},
      {"Notizen", "Notes"},
  };
}

}  // namespace

std::map<std::string, std::string> NormalizeAliasMap(const std::map<std::string, std::string>& aliases) {
  std::map<std::string, std::string> out;
  // Keys that differ only in case land on one lower-cased key. operator[] lets the one that comes
  // later in the input map's sorted order win.
  for (const auto& [key, value] : aliases) out[core::ToLower(key)] = core::ToLower(value);
  return out;
}

const std::map<std::string, std::string, std::less<>>& headerAliases() {
  // The function-local static is built once, even with concurrent first calls, and only read
  // afterwards.
  static const std::map<std::string, std::string, std::less<>> table = [] {
    const std::map<std::string, std::string> normal = NormalizeAliasMap(RawAliases());
    return std::map<std::string, std::string, std::less<>>(normal.begin(), normal.end());
  }();
  return table;
}

// Example: "PLZ" becomes "plz". If the columns lack "plz" but hold "zip", "zip" is returned; if
// they hold neither, "plz" is returned. A header that names a column itself is never replaced by
// its alias.
std::string resolveFieldName(std::string_view header, const ColumnMap& columns) {
  std::string lower = core::ToLower(header);
  if (columns.contains(lower)) return lower;
  const auto& aliases = headerAliases();
  if (const auto alias = aliases.find(lower); alias != aliases.end() && columns.contains(alias->second)) {
    return alias->second;
  }
  return lower;
}

}  // namespace dz::recordio
