#pragma once

#include <string>
#include <string_view>

namespace dz::core {

// Whether `s` is a non-empty HTTP token: letters, digits and !#$%&'*+-.^_`|~ only (the form of
// methods and header names).
bool IsHttpToken(std::string_view s);

// `value` with every carriage return and line feed dropped, so a header value cannot open a new
// header line.
std::string WithoutLineBreaks(std::string_view value);

}  // namespace dz::core
