// Reads an expected text from installer/tests/fixtures/, or a source that the
// build puts into the installer from installer/, byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// `rel` relative to installer/tests/.
inline std::string testsFile(const std::string& rel) {
  std::string dir = __FILE__;
  dir.erase(dir.find_last_of("/\\") + 1);
  std::ifstream in(dir + rel, std::ios::binary);
  EXPECT_TRUE(in.good()) << rel;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string fixture(const std::string& name) { return testsFile("fixtures/" + name); }

inline std::string source(const std::string& name) { return testsFile("../" + name); }
