// Reads an expected text from installer/tests/fixtures/, byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

inline std::string fixture(const std::string& name) {
  std::string dir = __FILE__;
  dir.erase(dir.find_last_of("/\\") + 1);
  std::ifstream in(dir + "fixtures/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
