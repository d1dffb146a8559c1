#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace dz::core {

// The authority part of a URL ("//user@host:port").
struct UrlAuthority {
  // The user information before "@", if any.
  std::optional<std::string> UserInfo;
  // The host as written, IPv6 addresses in brackets.
  std::string Host;
  // The port digits, without ":"; empty when none is given.
  std::string Port;
};

// A URL or relative reference, split into its parts as written (percent escapes kept).
struct Url {
  // The scheme in lower case, without ":"; empty for a relative reference.
  std::string Scheme;
  // The authority, when the text has one.
  std::optional<UrlAuthority> Authority;
  // The path, percent escapes kept.
  std::string Path;
  // The query without "?", when the text has one.
  std::optional<std::string> Query;
  // The fragment without "#", when the text has one.
  std::optional<std::string> Fragment;

  // The URL as text; bytes that may not stand in their part (blanks, non-ASCII, ...) are
  // percent-encoded.
  std::string String() const;
  // The host without brackets or port; empty when there is no authority.
  std::string Hostname() const;
};

// Parses an absolute URL or a relative reference. Fails with `parse "<text>": <reason>` on
// control characters, a missing scheme before ":", a malformed percent escape, an unbalanced
// IPv6 bracket, a character that cannot stand in a host name, or a port that is not digits.
Result<Url> ParseUrl(std::string_view text);

// Resolves `ref` against `base` as RFC 3986 section 5.2 prescribes (dot segments removed).
Url ResolveReference(const Url& base, const Url& ref);

// Escapes a query parameter value: letters, digits and "-_.~" stay, a blank becomes "+", every
// other byte "%XX" with upper-case hexadecimal digits.
std::string QueryEscape(std::string_view value);

// The URL with "name=value" (value query-escaped) appended after "?" or, when the URL already
// has a query, "&"; unchanged when the value is absent, blank or the nil-UUID text.
std::string AppendUrlParam(std::string_view url, std::string_view name, const std::optional<std::string>& value);

// The text with the password of every URL in it ("scheme://user:password@host") replaced by
// "xxxxx", so that an error naming a URL does not show a password.
std::string RedactUrlPasswords(std::string_view text);

// A URL as it may be shown: its password replaced by "xxxxx", also when the URL is written
// without a scheme ("user:password@host", which is read as a host). The one form in which
// messages, log lines and `config` show a server URL.
std::string MaskUrlPassword(std::string_view url);

}  // namespace dz::core
