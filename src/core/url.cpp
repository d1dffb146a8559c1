#include "core/url.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "core/empty_text.h"
#include "core/fmt.h"
#include "core/hex.h"
#include "core/unicode.h"

namespace dz::core {
namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsUnreserved(char c) { return IsAlpha(c) || IsAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool IsSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }
bool IsPathChar(char c) { return IsUnreserved(c) || IsSubDelim(c) || c == ':' || c == '@' || c == '/'; }
bool IsQueryChar(char c) { return IsPathChar(c) || c == '?'; }
bool IsUserInfoChar(char c) { return IsUnreserved(c) || IsSubDelim(c) || c == ':'; }

// Finds a "%" that is not followed by two hex digits.
std::optional<std::string_view> BadEscape(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    if (i + 2 >= s.size() || !IsHexDigit(s[i + 1]) || !IsHexDigit(s[i + 2])) return s.substr(i, 3);
    i += 2;
  }
  return std::nullopt;
}

// Appends `s`, percent-encoding every byte that `allowed` refuses (escapes already present stay).
void AppendEscaped(std::string& out, std::string_view s, bool (*allowed)(char)) {
  for (char c : s) {
    if (c == '%' || allowed(c)) {
      out.push_back(c);
    } else {
      out += Sprintf("%%%02X", static_cast<unsigned char>(c));
    }
  }
}

Result<UrlAuthority> ParseAuthority(std::string_view text, std::string_view whole) {
  UrlAuthority a;
  if (const auto at = text.rfind('@'); at != std::string_view::npos) {
    a.UserInfo = std::string(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  std::string_view host = text;
  std::string_view port;
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return Fail(Errorf("parse %q: missing ']' in host", whole));
    host = text.substr(0, close + 1);
    const auto rest = text.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':'))
      return Fail(Errorf("parse %q: invalid port %q after host", whole, rest));
    if (!rest.empty()) port = rest.substr(1);
  } else if (const auto colon = text.find(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  for (char c : port) {
    if (!IsAsciiDigit(c))
      return Fail(Errorf("parse %q: invalid port %q after host", whole, std::string(":").append(port)));
  }
  if (!host.starts_with('[')) {
    for (char c : host)
      if (!IsUnreserved(c) && !IsSubDelim(c) && c != '%')
        return Fail(Errorf("parse %q: invalid character %q in host name", whole, std::string(1, c)));
  }
  a.Host = std::string(host);
  a.Port = std::string(port);
  return a;
}

// What a URL's password is shown as.
constexpr std::string_view kPasswordMask = "xxxxx";

// Where the password of an authority ("user:password@host") begins and ends, when it has one.
std::optional<std::pair<std::size_t, std::size_t>> PasswordIn(std::string_view authority) {
  const std::size_t userEnd = authority.rfind('@');
  if (userEnd == std::string_view::npos) return std::nullopt;
  const std::size_t colon = authority.substr(0, userEnd).find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return std::pair{colon + 1, userEnd};
}

// RFC 3986 section 5.2.4.
std::string RemoveDotSegments(std::string_view in) {
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      const auto slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      const auto next = in.find('/', in.starts_with('/') ? 1 : 0);
      const auto segment = in.substr(0, next);
      out += segment;
      in.remove_prefix(segment.size());
    }
  }
  return out;
}

}  // namespace

Result<Url> ParseUrl(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return Fail(Errorf("parse %q: invalid control character in URL", text));
  Url u;
  std::string_view rest = text;
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    u.Fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }

  if (rest.starts_with(':')) return Fail(Errorf("parse %q: missing protocol scheme", text));
  std::size_t schemeEnd = 0;
  if (!rest.empty() && IsAlpha(rest[0])) {
    std::size_t i = 1;
    while (i < rest.size() &&
           (IsAlpha(rest[i]) || IsAsciiDigit(rest[i]) || rest[i] == '+' || rest[i] == '-' || rest[i] == '.'))
      ++i;
    if (i < rest.size() && rest[i] == ':') schemeEnd = i;
  }
  if (schemeEnd > 0) {
    for (char c : rest.substr(0, schemeEnd))
      u.Scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    rest.remove_prefix(schemeEnd + 1);
  } else {
    const auto firstSegment = rest.substr(0, rest.find_first_of("/?"));
    if (firstSegment.find(':') != std::string_view::npos)
      return Fail(Errorf("parse %q: first path segment in URL cannot contain colon", text));
  }

  if (const auto q = rest.find('?'); q != std::string_view::npos) {
    u.Query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    auto authority = ParseAuthority(rest.substr(0, slash), text);
    if (!authority) return Fail(authority.error());
    u.Authority = std::move(*authority);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  u.Path = std::string(rest);

  const std::string noText;
  const std::string_view parts[] = {
      u.Path,
      u.Query ? *u.Query : noText,
      u.Fragment ? *u.Fragment : noText,
      u.Authority ? u.Authority->Host : noText,
      u.Authority && u.Authority->UserInfo ? *u.Authority->UserInfo : noText,
  };
  for (std::string_view part : parts) {
    if (const auto bad = BadEscape(part)) return Fail(Errorf("parse %q: invalid URL escape %q", text, *bad));
  }
  return u;
}

std::string Url::String() const {
  std::string out;
  if (!Scheme.empty()) out += Scheme + ":";
  if (Authority) {
    out += "//";
    if (Authority->UserInfo) {
      AppendEscaped(out, *Authority->UserInfo, IsUserInfoChar);
      out += "@";
    }
    out += Authority->Host;
    if (!Authority->Port.empty()) out += ":" + Authority->Port;
  }
  AppendEscaped(out, Path, IsPathChar);
  if (Query) {
    out += "?";
    AppendEscaped(out, *Query, IsQueryChar);
  }
  if (Fragment) {
    out += "#";
    AppendEscaped(out, *Fragment, IsQueryChar);
  }
  return out;
}

std::string Url::Hostname() const {
  if (!Authority) return "";
  std::string_view host = Authority->Host;
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  return std::string(host);
}

Url ResolveReference(const Url& base, const Url& ref) {
  Url t;
  if (!ref.Scheme.empty()) {
    t = ref;
    t.Path = RemoveDotSegments(ref.Path);
    return t;
  }
  if (ref.Authority) {
    t.Authority = ref.Authority;
    t.Path = RemoveDotSegments(ref.Path);
    t.Query = ref.Query;
  } else {
    if (ref.Path.empty()) {
      t.Path = base.Path;
      t.Query = ref.Query ? ref.Query : base.Query;
    } else {
      if (ref.Path.starts_with('/')) {
        t.Path = RemoveDotSegments(ref.Path);
      } else if (base.Authority && base.Path.empty()) {
        t.Path = RemoveDotSegments("/" + ref.Path);
      } else {
        const auto slash = base.Path.rfind('/');
        const std::string merged =
            (slash == std::string::npos ? std::string() : base.Path.substr(0, slash + 1)) + ref.Path;
        t.Path = RemoveDotSegments(merged);
      }
      t.Query = ref.Query;
    }
    t.Authority = base.Authority;
  }
  t.Scheme = base.Scheme;
  t.Fragment = ref.Fragment;
  return t;
}

std::string QueryEscape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    if (IsUnreserved(c)) {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += Sprintf("%%%02X", static_cast<unsigned char>(c));
    }
  }
  return out;
}

std::string AppendUrlParam(std::string_view url, std::string_view name, const std::optional<std::string>& value) {
  std::string out(url);
  if (!value || IsEmptyText(*value)) return out;
  out += url.find('?') == std::string_view::npos ? '?' : '&';
  out += name;
  out += '=';
  out += QueryEscape(*value);
  return out;
}

std::string RedactUrlPasswords(std::string_view text) {
  constexpr std::string_view kSeparator = "://";
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = text.find(kSeparator); at != std::string_view::npos; at = text.find(kSeparator, at + 1)) {
    const std::size_t start = at + kSeparator.size();
    // The authority ends where the path, query or fragment begins, or where the text leaves the URL.
    const std::size_t end = std::min(text.find_first_of("/?#\"' \t\r\n", start), text.size());
    const auto password = PasswordIn(text.substr(start, end - start));
    if (!password) continue;
    out.append(text.substr(done, start + password->first - done));
    out += kPasswordMask;
    done = start + password->second;
  }
  out.append(text.substr(done));
  return out;
}

std::string MaskUrlPassword(std::string_view url) {
  if (url.find("://") != std::string_view::npos) return RedactUrlPasswords(url);
  // Without a scheme the text up to the path stands for the authority, as the server's host is read.
  const auto password = PasswordIn(url.substr(0, std::min(url.find_first_of("/?#"), url.size())));
  if (!password) return std::string(url);
  std::string out(url.substr(0, password->first));
  out += kPasswordMask;
  out.append(url.substr(password->second));
  return out;
}

}  // namespace dz::core
