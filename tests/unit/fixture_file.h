#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace dz::testing {

// The bytes of a file in tests/fixtures.
inline std::string ReadFixtureFile(const std::string& name) {
  std::string path = DZ_FIXTURES;
  path += '/';
  path += name;
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

}  // namespace dz::testing
