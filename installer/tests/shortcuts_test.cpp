/*
 * Checks the making of shortcuts step by step: the quoting of a string for PowerShell, the script
 * text built with it, the writing, running and removal of that script, and last the whole step
 * with its look at the resulting files. Expected scripts are the template with values filled in,
 * so the tests pin the values and their encoding. Files and programs are faked by a fake::System,
 * made anew for each case, which takes the failures to play and records the order of operations.
 */
#include "shortcuts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "fake_os.h"
#include "fixture.h"
#include "params.h"

namespace {

// PowerShell takes U+2018 to U+201B for a single quote just like the ASCII one, so each would end
// the string early unless doubled. The character itself is repeated, not replaced by "'". An input
// of two quotes gives six: four from the doubling and the enclosing pair.
TEST(PsQuote, DoublesEveryQuoteThatEndsAPowerShellString) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", "''"},
      {"C:\\Users\\Trener", "'C:\\Users\\Trener'"},
      {"Kubok'26", "'Kubok''26'"},
      {"''", "''''''"},
      {"\xE2\x80\x98", "'\xE2\x80\x98\xE2\x80\x98'"},  // U+2018
      {"a\xE2\x80\x99", "'a\xE2\x80\x99\xE2\x80\x99'"},  // U+2019
      {"\xE2\x80\x9A" "b", "'\xE2\x80\x9A\xE2\x80\x9A" "b'"},  // U+201A
      {"\xE2\x80\x9B", "'\xE2\x80\x9B\xE2\x80\x9B'"},  // U+201B
      // Neighbours of the quotes, the double quotes and the dash stay single.
      {"\xE2\x80\x97\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x94\"", "'\xE2\x80\x97\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x94\"'"},
      // A cut-off sequence and stray bytes pass through.
      {"x\xE2\x80", "'x\xE2\x80'"},
      {"\x80\xFF'", "'\x80\xFF'''"},
      {"$env:TEMP `n %20", "'$env:TEMP `n %20'"},
  };
  for (const auto& c : cases) EXPECT_EQ(psQuote(c.in), c.out) << c.in;
}

// The script's template (shortcuts.ps1.in, the one source of its fixed text)
// with each marker "{{name}}" replaced by `values[name]`.
std::string filled(const std::map<std::string, std::string>& values) {
  std::string s = source("shortcuts.ps1.in");
  for (const auto& v : values) {
    const std::string marker = "{{" + v.first + "}}";
    size_t at = s.find(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    // The search goes on behind the inserted value, so that text is not scanned again for the same
    // marker.
    for (; at != std::string::npos; at = s.find(marker, at + v.second.size())) {
      s.replace(at, marker.size(), v.second);
    }
  }
  // For this check no value may itself contain "{{", so the case with the title "{{dir}}" looks
  // for its line with find() instead of calling this function.
  EXPECT_EQ(s.find("{{"), std::string::npos) << "a marker without a value";
  return s;
}

// The values bring their own quotes; board, folder and guide are the title with an ending inside
// the same quotes. They have to follow params::programTitle() and params::fileName.
const std::map<std::string, std::string> kBuildValues = {
    {"title", "'Вельтор татами — дзюдо'"},
    {"dir", "'C:\\Users\\Trener\\Veltor-dzyudo'"},
    {"file", "'veltor-dzyudo.html'"},
    {"url", "'file:///C:/Users/Trener/Veltor-dzyudo/veltor-dzyudo.html'"},
    {"board", "'Вельтор татами — дзюдо — табло'"},
    {"folder", "'Вельтор татами — дзюдо — папка программы'"},
    {"guide", "'Вельтор татами — дзюдо — инструкция'"},
};

TEST(ShortcutScript, MatchesTheLinesForThisBuild) {
  const std::string s =
      shortcutScript(params::programTitle(), "C:\\Users\\Trener\\Veltor-dzyudo", params::fileName);
  EXPECT_EQ(s, filled(kBuildValues));
  EXPECT_EQ(s.find('\r'), std::string::npos);
  // A line added to the template changes both sides of the comparison above alike; this count
  // notices it and has to change with it.
  EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 31);
  EXPECT_EQ(s.back(), '\n');
}

// In the URL only "'" is doubled: "‚" and "‛" are percent-encoded there (%E2%80%9A and %E2%80%9B),
// so no quote is left of them. The long dash, U+2014, lies outside the range of quotes and stays
// single.
TEST(ShortcutScript, QuotesInTitleAndFolderAreDoubled) {
  const std::string s = shortcutScript("Вельтор зал ‘Олимп’ — Кубок'26",
                                       "D:\\Kubok'26\\Sbor ‚Vesna‛\\Veltor-dzyudo",
                                       "veltor-dzyudo.html");
  EXPECT_EQ(s, filled({
                   {"title", "'Вельтор зал ‘‘Олимп’’ — Кубок''26'"},
                   {"dir", "'D:\\Kubok''26\\Sbor ‚‚Vesna‛‛\\Veltor-dzyudo'"},
                   {"file", "'veltor-dzyudo.html'"},
                   {"url", "'file:///D:/Kubok''26/Sbor%20%E2%80%9AVesna%E2%80%9B/Veltor-dzyudo/veltor-dzyudo.html'"},
                   {"board", "'Вельтор зал ‘‘Олимп’’ — Кубок''26 — табло'"},
                   {"folder", "'Вельтор зал ‘‘Олимп’’ — Кубок''26 — папка программы'"},
                   {"guide", "'Вельтор зал ‘‘Олимп’’ — Кубок''26 — инструкция'"},
               }));
  // A value that looks like a marker stays a value.
  EXPECT_NE(shortcutScript("{{dir}}", "D:\\x", "p.html").find("\n$prg = Join-Path ([Environment]::GetFolderPath('Programs')) '{{dir}}'\n"),
            std::string::npos);
}

// The scoreboard's URL stands finished in the script, ASCII only, spelled as Firefox
// spells the page's path: "(" and ")" stay (they were %28 and %29 once). In the quotes
// case above the folder's "'" stays too, doubled by the script's quoting.
TEST(ShortcutScript, ScoreboardUrlIsWrittenEncoded) {
  // Cyrillic letters become their UTF-8 bytes (И is %D0%98), the space %20, "#" %23 and "%" %25. A
  // bare "#" in the folder's name would start the URL's fragment and cut the path short.
  const std::string s =
      shortcutScript("T", "C:\\Users\\Иван\\Турнир #3 (100%)\\Veltor-dzyudo", "p.html");
  EXPECT_NE(s.find("\n$dir = 'C:\\Users\\Иван\\Турнир #3 (100%)\\Veltor-dzyudo'\n"),
            std::string::npos);
  EXPECT_NE(s.find("\n$url = 'file:///C:/Users/%D0%98%D0%B2%D0%B0%D0%BD/"
                   "%D0%A2%D1%83%D1%80%D0%BD%D0%B8%D1%80%20%233%20(100%25)/"
                   "Veltor-dzyudo/p.html'\n"),
            std::string::npos);
  // The fragment is joined on when the script runs, outside the encoded $url, so its "#" stays a
  // real separator.
  EXPECT_NE(s.find("\n  mkurl $f 'T — табло' ($url + '#tablo') 'znachok-zapusk.ico'\n"),
            std::string::npos);
}

// Without this UTF-8 byte order mark Windows PowerShell reads a script file in the ANSI code page,
// which garbles Cyrillic names.
const char kBom[] = "\xEF\xBB\xBF";

// A failed write is returned before anything runs. A failed start or an exit code above 0 is
// returned after the file has been removed, and a failed removal is not reported at all.
TEST(RunPS, WritesRunsAndRemovesTheScriptFile) {
  const std::string script = "Write-Output 1\n";
  // "-File" has to be the last switch: PowerShell takes what follows it as the script's path and
  // the script's own arguments.
  const std::vector<std::string> psArgs = {"-NoProfile", "-ExecutionPolicy", "Bypass", "-File",
                                           "C:\\Temp\\veltor-ps1.ps1"};
  const struct {
    const char* name;
    int exitCode;
    os::Error startError, writeError, removeError, want;
  } cases[] = {
      {"exit 0", 0, "", "", "", ""},
      {"exit 3", 3, "", "", "", "exit status 3"},
      {"start error", 0, "exec: \"powershell\": executable file not found in %PATH%", "", "",
       "exec: \"powershell\": executable file not found in %PATH%"},
      {"remove fails", 0, "", "", "remove C:\\Temp\\veltor-ps1.ps1: Access is denied.", ""},
      {"write fails", 0, "", "open C:\\Temp\\veltor-ps1.ps1: Access is denied.", "",
       "open C:\\Temp\\veltor-ps1.ps1: Access is denied."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::System sys;
    const std::string file = "C:\\Temp\\veltor-ps1.ps1";
    sys.exitCodes["powershell"] = c.exitCode;
    if (!c.startError.empty()) sys.failRun["powershell"] = c.startError;
    if (!c.writeError.empty()) sys.failWrite[file] = c.writeError;
    if (!c.removeError.empty()) sys.failRemove[file] = c.removeError;
    std::string seen;
    // The file is normally gone once runPS returns, so its content is copied during the run.
    sys.onRun = [&](const fake::Run&) { seen = sys.files[file]; };

    EXPECT_EQ(runPS(sys, script), c.want);

    if (!c.writeError.empty()) {
      EXPECT_EQ(sys.ops, std::vector<std::string>{"write " + file});
      continue;
    }
    EXPECT_EQ(sys.ops, (std::vector<std::string>{"write " + file, "run powershell",
                                                 "remove " + file}));
    if (c.startError.empty()) {
      ASSERT_EQ(sys.runs.size(), 1u);
      EXPECT_EQ(sys.runs[0].args, psArgs);
      EXPECT_EQ(seen, kBom + script);
    }
    if (c.removeError.empty()) {
      EXPECT_EQ(sys.files.count(file), 0u);
    }
  }
}

TEST(RunPS, TemporaryFolderWithTrailingSeparator) {
  fake::System sys;
  // A folder that already ends with a backslash must not get a second one before the file name.
  sys.temp = "C:\\Users\\Trener\\AppData\\Local\\Temp\\";
  EXPECT_EQ(runPS(sys, "x\n"), "");
  ASSERT_EQ(sys.runs.size(), 1u);
  EXPECT_EQ(sys.runs[0].args.back(), "C:\\Users\\Trener\\AppData\\Local\\Temp\\veltor-ps1.ps1");
}

// A script host that ends well counts only for the shortcuts it wrote: each
// of the eight files must be there afterwards and written during the run.
TEST(Shortcuts, EveryShortcutMustBeWrittenDuringTheRun) {
  const std::string desk = "C:\\Users\\Trener\\Desktop\\";
  const std::string menu =
      "C:\\Users\\Trener\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Вельтор татами — дзюдо\\";
  // The order counts: the error names the first file in it that fails, and the cases pick by
  // index, 5 being the scoreboard in the Start menu and 7 the guide there.
  const std::vector<std::string> eight = {
      desk + "Вельтор татами — дзюдо.lnk", desk + "Вельтор татами — дзюдо — табло.url",
      desk + "Вельтор татами — дзюдо — папка программы.lnk", desk + "Вельтор татами — дзюдо — инструкция.lnk",
      menu + "Вельтор татами — дзюдо.lnk", menu + "Вельтор татами — дзюдо — табло.url",
      menu + "Вельтор татами — дзюдо — папка программы.lnk", menu + "Вельтор татами — дзюдо — инструкция.lnk"};
  const auto but = [&](size_t skip) {
    std::vector<std::string> v = eight;
    v.erase(v.begin() + skip);
    return v;
  };
  // A file that is absent and an older one that the run left alone give different errors. With
  // older files in place and number 5 not made, the other seven pass and number 5 is named. A
  // missing folder or the script's exit code is reported instead of a file.
  const struct {
    const char* name;
    bool before;                        // all eight there from an earlier run
    std::vector<std::string> made;      // by the script host
    std::function<void(fake::System&)> also;
    os::Error want;
  } cases[] = {
      {"all made", false, eight, nullptr, ""},
      {"all made again over older ones", true, eight, nullptr, ""},
      {"none made", false, {}, nullptr, "нет ярлыка " + eight[0]},
      {"the last one missing", false, but(7), nullptr, "нет ярлыка " + eight[7]},
      {"older ones left as they were", true, {}, nullptr, "ярлык не обновился: " + eight[0]},
      {"one older one left", true, but(5), nullptr, "ярлык не обновился: " + eight[5]},
      {"no desktop folder", false, eight, [](fake::System& s) { s.desktop.clear(); },
       "не найдена папка рабочего стола"},
      {"no Start menu folder", false, eight, [](fake::System& s) { s.programs.clear(); },
       "не найдена папка меню «Пуск»"},
      {"the script's own error first", false, {}, [](fake::System& s) { s.exitCodes["powershell"] = 2; },
       "exit status 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::System sys;
    EXPECT_EQ(sys.shortcuts(), eight);  // the fake's script host makes the same ones
    if (c.before) {
      for (const std::string& f : eight) sys.put(f, "older");
    }
    sys.makes["powershell"] = c.made;
    // A case without an extra step holds an empty std::function, and calling that would throw. The
    // step comes last so that it can change what was set above.
    if (c.also) c.also(sys);
    EXPECT_EQ(shortcuts(sys, "C:\\Users\\Trener\\Veltor-dzyudo"), c.want);
  }
}

TEST(Shortcuts, RunsThisBuildsScriptAndPassesItsError) {
  fake::System sys;
  sys.exitCodes["powershell"] = 5;
  std::string seen;
  // The script's path is the last argument, so this reads whichever file the run was given.
  sys.onRun = [&](const fake::Run& r) { seen = sys.files[r.args.back()]; };
  EXPECT_EQ(shortcuts(sys, "C:\\Users\\Trener\\Veltor-dzyudo"), "exit status 5");
  EXPECT_EQ(seen, kBom + filled(kBuildValues));
}

}  // namespace
