/*
 * Compares the uninstaller's batch text with stored fixtures, for this build's title and for one
 * with quotes, then has it written through a fake::System to check the path, the content and the
 * quiet end of a failed write.
 */
#include "uninstall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fake_os.h"
#include "fixture.h"
#include "params.h"
#include "payload.h"

namespace {

// Every line ends with CR LF: no bare LF, no CR without LF.
void expectCrLfLines(const std::string& text, size_t lines) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
      count++;
    } else if (text[i] == '\r') {
      EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
    }
  }
  EXPECT_EQ(count, lines);
  // Needs at least two characters: on a shorter text size() - 2 wraps round and substr throws.
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(UninstallText, MatchesTheLinesForThisBuild) {
  const std::string t = uninstallText(params::programTitle(), payload::fileNames());
  EXPECT_EQ(t, fixture("udalit-build.bat"));
  expectCrLfLines(t, 30);
  // cmd would read a byte order mark as part of the first command, and "@echo off" would fail.
  EXPECT_NE(t.substr(0, 3), "\xEF\xBB\xBF");
}

// The echo lines show the title as it is; only inside the single-quoted $t='...' does a quote need
// its double.
TEST(UninstallText, QuotesInTheTitleAreDoubledOnlyInsidePowerShell) {
  std::vector<std::string> files = payload::fileNames();
  std::replace(files.begin(), files.end(), params::fileName, std::string("kubok.html"));
  const std::string t = uninstallText("Вельтор зал ‘Олимп’ — Кубок'26", files);
  EXPECT_EQ(t, fixture("udalit-quotes.bat"));
  expectCrLfLines(t, 30);
}

TEST(WriteUninstall, WritesUdalitBatBesideThePayload) {
  fake::System sys;
  writeUninstall(sys, "D:\\Kubok\\Veltor-dzyudo");
  EXPECT_EQ(sys.written, std::vector<std::string>{"D:\\Kubok\\Veltor-dzyudo\\udalit.bat"});
  EXPECT_EQ(sys.files["D:\\Kubok\\Veltor-dzyudo\\udalit.bat"], fixture("udalit-build.bat"));
}

TEST(WriteUninstall, AFailedWriteIsSilentAndTriesNothingElse) {
  fake::System sys;
  sys.failWrite["D:\\Kubok\\Veltor-dzyudo\\udalit.bat"] = "open D:\\Kubok\\Veltor-dzyudo\\udalit.bat: Access is denied.";
  writeUninstall(sys, "D:\\Kubok\\Veltor-dzyudo");
  // Nothing is returned, so this record is what shows that no second write followed.
  EXPECT_EQ(sys.ops, std::vector<std::string>{"write D:\\Kubok\\Veltor-dzyudo\\udalit.bat"});
  EXPECT_TRUE(sys.files.empty());
}

}  // namespace
