#pragma once

#include <string>
#include <string_view>

#include "core/console.h"
#include "core/fmt.h"

namespace dz::webdav {

// The text with every control character (the bytes below 0x20 and 0x7F) written as a percent
// escape ("%0A"), so that names and messages from clients or the platform server can neither
// split a log line nor forge another one.
std::string EscapedControls(std::string_view text);

namespace logline {

// Console Printf for log lines that carry outside text: the formatted text keeps its final line
// end, every other control character in it is escaped as EscapedControls does.
template <class... A>
void Printf(std::string_view format, const A&... args) {
  std::string line = core::Sprintf(format, args...);
  const bool lineEnd = line.ends_with('\n');
  if (lineEnd) line.pop_back();
  line = EscapedControls(line);
  if (lineEnd) line.push_back('\n');
  core::console::Printf("%s", line);
}

}  // namespace logline

}  // namespace dz::webdav
