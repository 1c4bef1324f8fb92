/*
 * Checks how the text of a Windows command line is built and how a program name is resolved to an
 * .exe, with no process started and no disk read. The quoting cases fix the text of one argument,
 * and the joining cases fix the whole line made from such arguments. The search cases pass
 * os::lookPath a predicate in place of the file system, so the path list and the known files alone
 * decide the result.
 */
#include <gtest/gtest.h>

#include <set>

#include "cmdline.h"

namespace {

TEST(CommandLine, QuoteArg) {
  const struct {
    const char* arg;
    bool always;
    const char* want;
  } cases[] = {
      {"", false, "\"\""},
      {"/c", false, "/c"},
      {"-NoProfile", false, "-NoProfile"},
      {"a b", false, "\"a b\""},
      {"tab\there", false, "\"tab\there\""},
      {"C:\\Temp\\veltor-ps1.ps1", false, "C:\\Temp\\veltor-ps1.ps1"},
      {"C:\\Program Files\\", false, "\"C:\\Program Files\\\\\""},
      {"a\"b", false, "a\\\"b"},
      {"a\\\"b", false, "a\\\\\\\"b"},
      {"say \"hi\\\\\"", false, "\"say \\\"hi\\\\\\\\\\\"\""},
      {"C:\\a&b|c\\x.html", true, "\"C:\\a&b|c\\x.html\""},
      {"C:\\dir\\", true, "\"C:\\dir\\\\\""},
      {"", true, "\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(os::quoteArg(c.arg, c.always), c.want);
  }
}

TEST(CommandLine, JoinsProgramAndArguments) {
  // start takes its first quoted argument as a window title, so the empty one must survive as ""
  // or the page's path would be used as the title.
  EXPECT_EQ(os::commandLine("cmd", {"/c", "start", "", os::Arg("D:\\Kubok & Co\\x.html", true)}),
            "cmd /c start \"\" \"D:\\Kubok & Co\\x.html\"");
  EXPECT_EQ(os::commandLine("powershell", {"-File", "C:\\Users\\Мой профиль\\veltor-ps1.ps1"}),
            "powershell -File \"C:\\Users\\Мой профиль\\veltor-ps1.ps1\"");
}

TEST(LookPath, SearchesPathFoldersInOrderForExeFilesOnly) {
  const std::set<std::string> files = {
      "C:\\stand\\cmd.exe",          "C:\\Windows\\System32\\cmd.exe",
      "C:\\x\\tool.com",             "C:\\x\\tool.exe",
      "C:\\Program Files\\PS\\ps.exe", "C:\\Windows\\System32\\CMD.EXE",
      // Scripts that cmd would run, earlier on the path than the programs.
      "C:\\evil\\powershell.bat",    "C:\\evil\\powershell.cmd",
      "C:\\evil\\cmd.com",           "C:\\evil\\powershell",
      "C:\\WINDOWS\\System32\\WindowsPowerShell\\v1.0\\powershell.exe",
  };
  // The set compares exact spelling, so CMD.EXE is found only if the search keeps the name's case
  // and adds no second extension.
  const auto isFile = [&](const std::string& p) { return files.count(p) > 0; };
  const struct {
    const char* name;
    const char* path;
    const char* want;
  } cases[] = {
      {"cmd", "C:\\stand;C:\\Windows\\System32", "C:\\stand\\cmd.exe"},
      {"cmd", "C:\\Windows\\System32;C:\\stand", "C:\\Windows\\System32\\cmd.exe"},
      {"cmd", ";;C:\\nothing;C:\\stand;", "C:\\stand\\cmd.exe"},
      {"cmd", "C:\\evil;C:\\stand", "C:\\stand\\cmd.exe"},
      {"tool", "C:\\x", "C:\\x\\tool.exe"},
      {"ps", "\"C:\\Program Files\\PS\"", "C:\\Program Files\\PS\\ps.exe"},
      {"CMD.EXE", "C:\\Windows\\System32", "C:\\Windows\\System32\\CMD.EXE"},
      {"C:\\x\\tool", "C:\\stand", "C:\\x\\tool.exe"},
      {"powershell", "C:\\evil;C:\\WINDOWS\\System32\\WindowsPowerShell\\v1.0",
       "C:\\WINDOWS\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + c.path);
    os::Error err;
    EXPECT_EQ(os::lookPath(c.name, c.path, isFile, &err), c.want);
    EXPECT_EQ(err, "");
  }
  // Only scripts, a .com or a file without extension: nothing is started.
  for (const char* name : {"powershell", "powershell.bat", "cmd"}) {
    SCOPED_TRACE(name);
    os::Error err;
    // Naming powershell.bat in full does not help, although the set holds exactly that file.
    EXPECT_EQ(os::lookPath(name, "C:\\evil", isFile, &err), "");
    EXPECT_EQ(err, std::string("exec: \"") + name + "\": executable file not found in %PATH%");
  }
}

TEST(LookPath, NotFound) {
  os::Error err;
  const auto none = [](const std::string&) { return false; };
  EXPECT_EQ(os::lookPath("powershell", "C:\\Windows\\System32;C:\\stand", none, &err), "");
  EXPECT_EQ(err, "exec: \"powershell\": executable file not found in %PATH%");
  // The folder that holds the installer or the current one is never searched.
  err.clear();
  // True only for a bare or dot-prefixed name, so a search that fell back to the current folder
  // would return a non-empty result.
  const auto onlyHere = [](const std::string& p) { return p == "cmd.exe" || p == ".\\cmd.exe"; };
  EXPECT_EQ(os::lookPath("cmd", "", onlyHere, &err), "");
  EXPECT_NE(err, "");
}

}  // namespace
