#include <gtest/gtest.h>

#include "dialogue.h"
#include "text.h"

namespace {

TEST(Yes, AnswersAndByteTokens) {
  const struct {
    const char* answer;
    bool yes;
  } cases[] = {
      {"", true},
      {"Да", true},
      {"ДА", true},
      {"Y", true},
      {"yes", true},
      {"1", true},
      {"д", true},
      {"Д", true},
      {"\xA4\xA0", true},  // да in code page 866
      {"\xA4", true},
      {"\xE4\xE0", true},  // да in Windows-1251
      {"\xE4", true},
      {" \xC2\xA0Да\r\n", true},  // no-break space and CR LF go
      {"ДАЁШЬ", true},            // a prefix test: whatever follows
      {"1234", true},
      {"yolo", true},
      {"н", false},
      {"нет", false},
      {"Нет", false},
      {"no", false},
      {"0", false},
      {"ok", false},
      {"\xA0\xA4", false},
      {"\xFF", false},
      {"\xEF\xBC\x91", false},  // full-width 1
      {"\xD0", false},          // a lone lead byte of д
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(dialogue::yes(c.answer), c.yes);
  }
}

TEST(Text, LowerCasesLatinAndCyrillicKeepsInvalidBytes) {
  EXPECT_EQ(text::lower("ЁЛКА Ђ ЯБЛОКО Über ÀÞ"), "ёлка ђ яблоко über àþ");
  EXPECT_EQ(text::lower("\xC0\x80" "A\xFF\xE4\xE0Д"), "\xC0\x80" "a\xFF\xE4\xE0" "д");
  EXPECT_EQ(text::lower("\xED\xA0\x80"), "\xED\xA0\x80");  // an encoded surrogate is invalid
}

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(text::trim(" \t\xE3\x80\x80" "D:\\Мои  папки\xC2\xA0\r\n"), "D:\\Мои  папки");
  EXPECT_EQ(text::trim("\xA0x\xA0"), "\xA0x\xA0");  // a lone byte A0 is no space
  EXPECT_EQ(text::trim(" \r\n"), "");
}

TEST(Text, Utf16RoundTrip) {
  const std::string s = "Вельтор — 𝄞 x";
  const std::u16string w = text::toUtf16(s);
  EXPECT_EQ(w.size(), 14u);  // the clef takes a surrogate pair
  EXPECT_EQ(text::toUtf8(w), s);
  EXPECT_EQ(text::toUtf8(u"a\xD800" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(text::toUtf16("\xFF"), u"\xFFFD");
}

}  // namespace
