#include <gtest/gtest.h>

#include "paths.h"

namespace {

TEST(Paths, Join) {
  const struct {
    std::vector<std::string> parts;
    const char* want;
  } cases[] = {
      {{"C:\\Users\\Trener", "Veltor-dzyudo"}, "C:\\Users\\Trener\\Veltor-dzyudo"},
      {{"C:\\", "Veltor-dzyudo"}, "C:\\Veltor-dzyudo"},
      {{"D:", "Veltor-dzyudo"}, "D:Veltor-dzyudo"},
      {{"D:Veltor-dzyudo", "README.txt"}, "D:Veltor-dzyudo\\README.txt"},
      {{"D:\\Sorevnovaniya\\", "Veltor-dzyudo"}, "D:\\Sorevnovaniya\\Veltor-dzyudo"},
      {{"D:/Sorevnovaniya//2026/", "Veltor-dzyudo"}, "D:\\Sorevnovaniya\\2026\\Veltor-dzyudo"},
      {{"D:\\a\\.\\b\\..\\c", "x"}, "D:\\a\\c\\x"},
      {{"D:\\..\\a", "x"}, "D:\\a\\x"},
      {{"..\\a", "x"}, "..\\a\\x"},
      {{"a\\..\\..", "x"}, "..\\x"},
      {{"Sorevnovaniya", "Veltor-dzyudo"}, "Sorevnovaniya\\Veltor-dzyudo"},
      {{"\"D:\\Sorevnovaniya\"", "Veltor-dzyudo"}, "\"D:\\Sorevnovaniya\"\\Veltor-dzyudo"},
      {{"D:\\Мои соревнования", "Veltor-dzyudo"}, "D:\\Мои соревнования\\Veltor-dzyudo"},
      {{"\\\\server\\share", "x"}, "\\\\server\\share\\x"},
      {{"//server/share/dir", "x"}, "\\\\server\\share\\dir\\x"},
      {{"\\", "Veltor-dzyudo"}, "\\Veltor-dzyudo"},
      {{"D:Veltor-dzyudo\\README.txt", ".."}, "D:Veltor-dzyudo"},
      {{"", "x"}, "x"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(paths::join(c.parts), c.want);
  }
}

TEST(Paths, CleanEdges) {
  EXPECT_EQ(paths::clean(""), ".");
  EXPECT_EQ(paths::clean("D:"), "D:.");
  EXPECT_EQ(paths::clean("C:\\.."), "C:\\");
  EXPECT_EQ(paths::clean("/"), "\\");
  EXPECT_EQ(paths::clean("a\\.."), ".");
}

}  // namespace
