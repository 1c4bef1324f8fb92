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

TEST(Paths, Unquote) {
  const struct {
    const char* typed;
    const char* want;
  } cases[] = {
      {"\"D:\\Sorevnovaniya\"", "D:\\Sorevnovaniya"},
      {"\"C:\\Users\\Иван\\Турнир 2026\"", "C:\\Users\\Иван\\Турнир 2026"},
      {"\"\"D:\\x\"\"", "\"D:\\x\""},  // one pair only
      {"\"\"", ""},
      {"\"", "\""},
      {"\"D:\\x", "\"D:\\x"},
      {"D:\\x\"", "D:\\x\""},
      {"D:\\\"x\"\\y", "D:\\\"x\"\\y"},
      {"D:\\x", "D:\\x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(paths::unquote(c.typed), c.want);
  }
}

TEST(Paths, AsCreated) {
  const struct {
    const char* path;
    const char* want;
  } cases[] = {
      {"D:\\Kubok.\\Veltor-dzyudo", "D:\\Kubok\\Veltor-dzyudo"},
      {"D:\\Kubok..\\Veltor-dzyudo", "D:\\Kubok\\Veltor-dzyudo"},
      {"D:\\Kubok. .\\Veltor-dzyudo", "D:\\Kubok\\Veltor-dzyudo"},
      {"D:\\Zal 3 \\Turnir.\\Veltor-dzyudo", "D:\\Zal 3\\Turnir\\Veltor-dzyudo"},
      {"D:\\Kubok.\\", "D:\\Kubok"},
      {"D:\\.Kubok\\ Zal\\a.b\\Veltor-dzyudo", "D:\\.Kubok\\ Zal\\a.b\\Veltor-dzyudo"},
      {"D:\\a\\ . \\b", "D:\\a\\b"},  // an element of dots and spaces goes
      {"D:\\a\\..\\b.", "D:\\b"},
      {"\\\\server\\share.\\Kubok.", "\\\\server\\share.\\Kubok"},  // the volume stays
      {"Kubok.\\x", "Kubok\\x"},
      {"C:\\Users\\Иван.\\Veltor-dzyudo", "C:\\Users\\Иван\\Veltor-dzyudo"},
      {"C:\\Users\\Trener\\Veltor-dzyudo", "C:\\Users\\Trener\\Veltor-dzyudo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(paths::asCreated(c.path), c.want);
  }
}

}  // namespace
