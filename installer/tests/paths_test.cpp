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
      // A relative folder whose first element reads as a drive stays relative
      // (found by fuzzing: it gave "C:\Veltor-dzyudo").
      {{".\\C:\\", "Veltor-dzyudo"}, ".\\C:\\Veltor-dzyudo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(paths::join(c.parts), c.want);
  }
}

TEST(Paths, Clean) {
  const struct {
    const char* path;
    const char* want;
  } cases[] = {
      {"", "."},
      {"D:", "D:."},
      {"C:\\..", "C:\\"},
      {"/", "\\"},
      {"a\\..", "."},
      // Found by fuzzing: a relative path became the drive C:.
      {".\\C:\\.", ".\\C:"},
      {"a\\..\\C:x", ".\\C:x"},
      {"./c:/x", ".\\c:\\x"},
      {"..\\C:", "..\\C:"},
      {"\\C:\\x", "\\C:\\x"},  // rooted on the current drive, no drive
      {"x\\C:", "x\\C:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(paths::clean(c.path), c.want);
  }
}

// Every path of up to six characters from the letters that make volumes and
// the marks that make elements: a relative path stays relative (no drive, no
// root), and a cleaned path is clean.
TEST(Paths, CleanKeepsARelativePathRelative) {
  const std::string marks = "C:.\\/a";
  const auto relative = [](const std::string& p) {
    const bool drive = p.size() >= 2 && p[1] == ':' && (p[0] == 'C' || p[0] == 'a');
    return !drive && !(p.size() >= 1 && (p[0] == '\\' || p[0] == '/'));
  };
  int failures = 0;
  for (size_t len = 0; len <= 6; len++) {
    size_t count = 1;
    for (size_t i = 0; i < len; i++) count *= marks.size();
    for (size_t k = 0; k < count && failures < 5; k++) {
      std::string p;
      for (size_t i = 0, x = k; i < len; i++, x /= marks.size()) p += marks[x % marks.size()];
      const std::string c = paths::clean(p);
      if (relative(p) && !relative(c)) {
        ADD_FAILURE() << p << " became " << c;
        failures++;
      }
      if (paths::clean(c) != c) {
        ADD_FAILURE() << p << " gave " << c << ", which cleans to " << paths::clean(c);
        failures++;
      }
    }
  }
}

// A pair goes only if the first and the last character are two separate quotes, so a lone quote
// stays. The result can be empty: two quotes give "", and the caller has to treat that as nothing
// typed.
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

// Trailing dots and spaces go from each element, leading and inner ones stay. ".." has to be
// resolved before the stripping: "D:\a\..\b." is "D:\b", while dropping the dots first would give
// "D:\a\b".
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

// A folder may have at most 247 units and a file 259, so the same 248 units are too long for a
// folder and fit for a file.
TEST(Paths, Limit) {
  using paths::Limit;
  // Exactly `length` bytes, three of them for "C:\". A length below 3 would wrap around, as size_t
  // is unsigned.
  const auto d = [](size_t length) { return "C:\\" + std::string(length - 3, 'a'); };
  // Repeats a whole piece, because the string constructor repeats a single byte and these
  // characters take several.
  const auto times = [](const std::string& piece, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += piece;
    return s;
  };
  // The path is a std::string so that the rows with a NUL keep their full length, given as 12 and
  // 5. For the wide character, 3 + 128 * 2 = 259 units fit, and one more letter makes 260.
  const struct {
    std::string path;
    bool folder;
    Limit want;
  } cases[] = {
      {d(247), true, Limit::fits},
      {d(248), true, Limit::tooLong},
      {d(248), false, Limit::fits},
      {d(259), false, Limit::fits},
      {d(260), false, Limit::tooLong},
      {d(400), false, Limit::tooLong},
      // UTF-16 units, not bytes: a Cyrillic letter is two bytes and one unit,
      // a character beyond U+FFFF four bytes and two units.
      {"C:\\" + times("я", 256), false, Limit::fits},
      {"C:\\" + times("я", 257), false, Limit::tooLong},
      {"C:\\" + times("\xF0\x9F\xA5\x8B", 128), false, Limit::fits},
      {"C:\\x" + times("\xF0\x9F\xA5\x8B", 128), false, Limit::tooLong},
      // A byte that is not UTF-8 is one unit (U+FFFD), as it reaches Windows.
      {"C:\\" + std::string(256, '\xFF'), false, Limit::fits},
      {"C:\\" + std::string(257, '\xFF'), false, Limit::tooLong},
      // A NUL anywhere, whatever the length; before it the path would fit.
      {std::string("C:\\Zal\0Kubok", 12), true, Limit::nul},
      {std::string("C:\\x\0", 5), false, Limit::nul},
      {d(300) + std::string(1, '\0'), false, Limit::nul},
      {"", true, Limit::fits},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.size());
    EXPECT_EQ(paths::limit(c.path, c.folder), c.want);
  }
}

// The folder lock's name: one for the spellings Windows takes for one name.
TEST(Paths, Key) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"C:\\Users\\Trener\\Veltor-dzyudo", "c:\\users\\TRENER\\veltor-DZYUDO", true},
      {"D:\\Соревнования Ёлки\\Veltor-dzyudo", "D:\\соревнования ёлки\\veltor-dzyudo", true},
      {"C:\\Users\\Trener\\Veltor-dzyudo", "C:\\Users\\Trener\\Veltor-dzyudo2", false},
      {"D:\\a\\b", "D:\\ab", false},
      {"D:\\Kubok 1", "D:\\Kubok 2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(paths::key(c.a) == paths::key(c.b), c.same);
    EXPECT_EQ(paths::key(c.a).find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(paths::key(c.a).size(), 16u);
  }
  EXPECT_EQ(paths::key(""), "cbf29ce484222325");  // FNV-1a's offset basis: nothing hashed
  EXPECT_EQ(paths::key("a"), "af63dc4c8601ec8c");
}

// Firefox's own spelling of a path it opens (read from location.href of Debian's
// firefox-esr given each folder name; app/tests/firefox.test.js opens these URLs
// beside the path in Firefox, installer/tests/robust.test.js in Chromium). The
// earlier spelling escaped ( ) ' ! & + , ; @, and Firefox then kept the panel
// and the scoreboard in two storages.
TEST(Paths, FileUrl) {
  // A percent sign is itself escaped, so "%25" in a folder name becomes "%2525". A network path
  // puts the server in the host place, with two slashes instead of three. The comparison is exact
  // down to the case of the hex digits: ";" gives "%3b", the others capitals. One literal is split
  // before "26", since those digits would otherwise be read as part of the hex escape.
  const struct {
    const char* path;
    const char* want;
  } cases[] = {
      {"C:\\Users\\Trener\\Veltor-dzyudo\\veltor-dzyudo.html",
       "file:///C:/Users/Trener/Veltor-dzyudo/veltor-dzyudo.html"},
      {"D:\\Moi dokumenty\\Veltor-dzyudo\\veltor-dzyudo.html",
       "file:///D:/Moi%20dokumenty/Veltor-dzyudo/veltor-dzyudo.html"},
      {"C:\\Users\\O'Brien\\p.html", "file:///C:/Users/O'Brien/p.html"},
      {"D:\\Соревнования (татами 1)\\p.html",
       "file:///D:/%D0%A1%D0%BE%D1%80%D0%B5%D0%B2%D0%BD%D0%BE%D0%B2%D0%B0%D0%BD%D0%B8%D1%8F%20(%D1%82%D0%B0"
       "%D1%82%D0%B0%D0%BC%D0%B8%201)/p.html"},
      {"C:\\Users\\Иван\\p.html", "file:///C:/Users/%D0%98%D0%B2%D0%B0%D0%BD/p.html"},
      {"D:\\Турнир #3\\p.html", "file:///D:/%D0%A2%D1%83%D1%80%D0%BD%D0%B8%D1%80%20%233/p.html"},
      {"D:\\Itog 100%\\p.html", "file:///D:/Itog%20100%25/p.html"},
      {"D:\\Skidka %25\\p.html", "file:///D:/Skidka%20%2525/p.html"},
      {"D:\\Sbory&calc\\p.html", "file:///D:/Sbory&calc/p.html"},
      {"D:\\Kubok!\\p.html", "file:///D:/Kubok!/p.html"},
      {"D:\\a+b,c\\p.html", "file:///D:/a+b,c/p.html"},
      {"D:\\Zal;3\\p.html", "file:///D:/Zal%3b3/p.html"},
      {"D:\\trener@klub\\p.html", "file:///D:/trener@klub/p.html"},
      {"D:\\Kubok \xE2\x80\x98Yunost\xE2\x80\x99 \xE2\x80\x9A" "26\xE2\x80\x9B\\p.html",
       "file:///D:/Kubok%20%E2%80%98Yunost%E2%80%99%20%E2%80%9A26%E2%80%9B/p.html"},
      // every other ASCII character a Windows folder name may hold
      {"D:\\a$b=c[d]e{f}g`h^i~j\x7Fk\\p.html", "file:///D:/a$b=c[d]e%7Bf%7Dg%60h%5Ei~j%7Fk/p.html"},
      {"D:\\A-Z_a.z~09\\p.html", "file:///D:/A-Z_a.z~09/p.html"},
      {"\\\\server\\share\\Zal 3\\p.html", "file://server/share/Zal%203/p.html"},
      {"c:\\p.html", "file:///c:/p.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(paths::fileUrl(c.path), c.want);
  }
}

}  // namespace
