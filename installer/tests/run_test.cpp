#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "fake_console.h"
#include "fake_os.h"
#include "paths.h"
#include "run.h"
#include "shortcuts.h"

namespace {

const unsigned char kReadme[] = {'r', '\n'};
const unsigned char kPage[] = {'<', 'p', '>'};
// In walk order README.txt is file 1 and the page file 2, which is why the tests below name
// "~veltor2.tmp" when they mean the page.
const payload::Entry kEntries[] = {
    {"assets", true, nullptr, 0},
    {"assets/app", true, nullptr, 0},
    {"assets/app/README.txt", false, kReadme, sizeof kReadme},
    {"assets/app/veltor-dzyudo.html", false, kPage, sizeof kPage},
};
const payload::Tree kTree{kEntries, 4};

const std::string kHome = "C:\\Users\\Trener";
const std::string kDefault = kHome + "\\Veltor-dzyudo";
// The prompts end without a line break and the fake console does not echo what is typed, so in the
// captured output one prompt follows directly on another.
const std::string kAsk = "  1 — установить сюда (Enter), 2 — выбрать другую папку, 0 — отмена: ";
const std::string kPath = "  Введите путь к папке (например D:\\Sorevnovaniya): ";
const std::string kPause = "\nНажмите Enter, чтобы закрыть окно... ";
const std::string kFinal = "  Открыть пульт сейчас? (Enter — да, н — нет): ";

// The complete screen before the first question; the folder is the one part that varies. It shows
// the default folder even when another one is typed later.
std::string header(const std::string& defaultDir) {
  return "\n  Вельтор татами — дзюдо\n  " + std::string(62, '=') +
         "\n  Сборка программы от 15.12.2026\n\n  Будут установлены:\n"
         "    1. Программа — один файл, открывается в браузере, работает без интернета\n"
         "    2. Ярлыки на рабочем столе и в меню «Пуск»: пульт, табло, папка, инструкция\n\n"
         "  Ничего больше не ставится: ни Python, ни сервер, ни порты в брандмауэре.\n\n"
         "  Программа будет установлена в папку:\n    " +
         defaultDir + "\n\n";
}

// The output is copied out, because the console is local to run() and gone when it returns.
struct Outcome {
  std::string out;
  int status;
};

// The dialogue and the last question read from one reader over the same console, so `input` holds
// all answers in order. Input that runs out counts as Enter. The caller keeps `sys` and can look
// at it afterwards.
Outcome run(fake::System& sys, const std::string& input) {
  fake::Console console(input);
  con::LineReader reader(console);
  dialogue::Term term{console, reader};
  const int status = installer::run(sys, term, kTree);
  // Holds for every run, the cancelled and failed ones too, since they also print Cyrillic text.
  EXPECT_TRUE(console.utf8);
  return {console.out, status};
}

fake::System withHome() {
  fake::System sys;
  sys.envs["USERPROFILE"] = kHome;
  return sys;
}

bool has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// The folder column is the install folder as created, printed and scripted:
// in full (the fake's working folder is C:\Installer), without a pair of
// quotes around the typed path, without trailing dots and spaces.
TEST(Run, FolderDialogue) {
  const std::string installed = "\n  1. Файл программы\n";
  const std::string cancelled = "\n  Установка отменена.\n" + kPause;
  const struct {
    const char* input;
    std::string dialogue;  // what the dialogue prints
    std::string folder;    // "" when cancelled
  } cases[] = {
      {"", kAsk, kDefault},
      {"1\n", kAsk, kDefault},
      {" 2 \r\n D:\\Sorevnovaniya \r\nн\n", kAsk + kPath, "D:\\Sorevnovaniya\\Veltor-dzyudo"},
      {"2\nD:\\Sorevnovaniya\n", kAsk + kPath, "D:\\Sorevnovaniya\\Veltor-dzyudo"},
      {"02\n", kAsk + kAsk, kDefault},
      {"12\n1\n", kAsk + kAsk, kDefault},
      {"y\n", kAsk + kAsk, kDefault},
      {"\xEF\xBC\x92\n", kAsk + kAsk, kDefault},  // full-width 2
      {"0\n", kAsk, ""},
      {"0", kAsk, ""},
      {"2\n\n1\n", kAsk + kPath + kAsk, kDefault},
      {"2\n \t\n0\n", kAsk + kPath + kAsk, ""},
      {"2\nD:\n", kAsk + kPath, "D:\\Veltor-dzyudo"},
      {"2\nC:Zal 3\n", kAsk + kPath, "C:\\Installer\\Zal 3\\Veltor-dzyudo"},
      {"2\nSorevnovaniya/2026\n", kAsk + kPath, "C:\\Installer\\Sorevnovaniya\\2026\\Veltor-dzyudo"},
      {"2\n\\Turnir\n", kAsk + kPath, "C:\\Turnir\\Veltor-dzyudo"},
      // A relative folder that reads like a drive: not the drive.
      {"2\n.\\C:\\\n", kAsk + kPath, "C:\\Installer\\C:\\Veltor-dzyudo"},
      // Explorer's "Copy as path": one pair of quotes goes, nothing else.
      {"2\n\"D:\\Sorevnovaniya\"\n", kAsk + kPath, "D:\\Sorevnovaniya\\Veltor-dzyudo"},
      {"2\n \"D:\\Мои соревнования\" \r\n", kAsk + kPath, "D:\\Мои соревнования\\Veltor-dzyudo"},
      {"2\n\"Zal 3\"\n", kAsk + kPath, "C:\\Installer\\Zal 3\\Veltor-dzyudo"},
      {"2\n\"\"\n1\n", kAsk + kPath + kAsk, kDefault},
      {"2\n\"D:\\x\n", kAsk + kPath, "C:\\Installer\\\"D:\\x\\Veltor-dzyudo"},
      // Windows drops trailing dots and spaces from the folders it creates.
      {"2\nD:\\Kubok.\n", kAsk + kPath, "D:\\Kubok\\Veltor-dzyudo"},
      {"2\nD:\\Kubok. .\\Zal 3 \\.\n", kAsk + kPath, "D:\\Kubok\\Zal 3\\Veltor-dzyudo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    fake::System sys = withHome();
    std::string script;
    sys.onRun = [&](const fake::Run& r) {
      if (r.program == "powershell") script = sys.files[r.args.back()];
    };
    const Outcome o = run(sys, c.input);
    const std::string start = header(kDefault) + c.dialogue;
    ASSERT_EQ(o.out.substr(0, start.size()), start);
    const std::string rest = o.out.substr(start.size());
    if (c.folder.empty()) {
      EXPECT_EQ(rest, cancelled);
      EXPECT_EQ(o.status, 1);
      EXPECT_TRUE(sys.ops.empty());
    } else {
      EXPECT_EQ(rest.substr(0, installed.size()), installed);
      EXPECT_EQ(o.status, 0);
      ASSERT_FALSE(sys.madeDirs.empty());
      EXPECT_EQ(sys.madeDirs.front(), c.folder);
      EXPECT_NE(rest.find("\n     Записан: " + c.folder + "\\veltor-dzyudo.html\n"),
                std::string::npos);
      EXPECT_NE(script.find("\n$dir = " + psQuote(c.folder) + "\n"), std::string::npos);
      EXPECT_EQ(sys.files.count(c.folder + "\\udalit.bat"), 1u);
    }
  }
}

TEST(Run, HomeFolderFallsBackToDriveRoot) {
  fake::System sys;  // USERPROFILE unset
  const Outcome o = run(sys, "");
  EXPECT_EQ(o.out.substr(0, header("C:\\Veltor-dzyudo").size()), header("C:\\Veltor-dzyudo"));
  EXPECT_EQ(sys.madeDirs.front(), "C:\\Veltor-dzyudo");
}

// Both questions meet the end of input and take their Enter answers, the default folder and yes.
// The output is compared in full and ends with the question, so no closing pause follows when the
// page is opened.
TEST(Run, EmptyInputInstallsAndOpensThePage) {
  fake::System sys = withHome();
  const Outcome o = run(sys, "");
  const std::string page = kDefault + "\\veltor-dzyudo.html";
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, header(kDefault) + kAsk + "\n  1. Файл программы\n     Записан: " + page +
                       "\n\n  2. Ярлыки\n     Готово: на рабочем столе и в меню «Пуск»\n\n  " +
                       std::string(62, '=') + "\n  Установка завершена.\n\n"
                       "  На рабочем столе появился ярлык «Вельтор татами — дзюдо» — он открывает пульт,\n"
                       "  и рядом «— табло»: его окно выносят на телевизор или второй экран.\n\n" +
                       kFinal);
  EXPECT_EQ(sys.files[kDefault + "\\README.txt"], "r\n");
  EXPECT_EQ(sys.files[page], "<p>");
  ASSERT_EQ(sys.runs.size(), 2u);  // the shortcut script, then the page
  const fake::Run& open = sys.runs.back();
  EXPECT_TRUE(open.detached);
  EXPECT_EQ(open.program, "cmd");
  // start takes a first quoted argument as the window title, so an empty title stands before the
  // quoted page name. Without it the page name would be taken for the title and nothing would
  // open.
  EXPECT_EQ(open.args, (std::vector<std::string>{"/c", "start", "", "veltor-dzyudo.html"}));
  EXPECT_EQ(open.quoted, (std::vector<bool>{false, false, false, true}));
  // The page is named without a folder and is found only because cmd starts in the install folder.
  EXPECT_EQ(open.cwd, kDefault);
}

TEST(Run, OrderOfTheInstallation) {
  fake::System sys = withHome();
  run(sys, "");
  const auto at = [&](const std::string& op) {
    return std::find(sys.ops.begin(), sys.ops.end(), op) - sys.ops.begin();
  };
  // Every path is checked and every file to be replaced tried before anything is made.
  const auto lastCheck = std::find_if(sys.ops.rbegin(), sys.ops.rend(), [](const std::string& op) {
                           return op.rfind("check ", 0) == 0 || op.rfind("probe ", 0) == 0;
                         }).base() - sys.ops.begin() - 1;
  const auto mkdir = at("mkdir " + kDefault);
  const auto page = at("move " + kDefault + "\\~veltor2.tmp " + kDefault + "\\veltor-dzyudo.html");
  const auto uninstaller = at("write " + kDefault + "\\udalit.bat");
  const auto script = at("run powershell");
  const auto open = at("start cmd");
  // The folder's lock is taken before the first look at the folder and let go
  // once the shortcuts are made, before the final question; the shortcuts'
  // own lock is held around the script.
  const std::string folderLock = "veltor-papka-" + paths::key(kDefault);
  EXPECT_EQ(sys.ops[0], "lock " + folderLock + " 0");
  EXPECT_EQ(sys.ops[1], "check " + kDefault);
  EXPECT_LT(uninstaller, at("lock veltor-yarlyki 120000"));
  EXPECT_LT(at("lock veltor-yarlyki 120000"), script);
  EXPECT_LT(script, at("unlock veltor-yarlyki"));
  EXPECT_LT(at("unlock veltor-yarlyki"), at("unlock " + folderLock));
  EXPECT_LT(at("check " + kDefault + "\\udalit.bat"), lastCheck);
  EXPECT_EQ(mkdir, lastCheck + 1);
  EXPECT_LT(mkdir, page);
  EXPECT_LT(page, uninstaller);
  EXPECT_LT(uninstaller, script);
  EXPECT_LT(at("unlock " + folderLock), open);
  EXPECT_EQ(open, static_cast<long>(sys.ops.size()) - 1);
}

// Another installer into the same folder holds its lock: the run says that
// it waits and installs once the lock is free; one that keeps it past the
// wait stops the run before anything is looked at or made. A system that
// gives no lock installs.
TEST(Run, AnotherInstallerUnderWay) {
  const std::string step = "\n  1. Файл программы\n";
  const std::string waits = "     Идёт другая установка программы — жду, пока она закончится...\n";
  const std::string lock = "veltor-papka-" + paths::key(kDefault);
  const std::string first = "lock " + lock + " 0", then = "lock " + lock + " 120000";
  const struct {
    const char* name;
    int busy;
    bool fails;
    std::string said;  // after the step's heading, up to its result line
    std::vector<std::string> locks;
  } cases[] = {
      {"free", 0, false, "", {first}},
      {"held a while", 1, false, waits, {first, then}},
      {"held past the wait", -1, false, waits, {first, then}},
      {"no lock on this system", 0, true, "", {first}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::System sys = withHome();
    sys.lockBusy[lock] = c.busy;
    sys.lockFails = c.fails;
    const Outcome o = run(sys, "1\nн\n");
    std::vector<std::string> locks;
    for (const std::string& op : sys.ops) {
      if (op.rfind("lock veltor-papka-", 0) == 0) locks.push_back(op);
    }
    EXPECT_EQ(locks, c.locks);
    const std::string rest = o.out.substr(header(kDefault).size() + kAsk.size());
    if (c.busy < 0) {
      EXPECT_EQ(rest, step + waits +
                          "\n  Не удалось установить: другая установка программы идёт уже 2 минуты.\n"
                          "  Дождитесь её конца или закройте её окно и запустите установку снова.\n" +
                          kPause);
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(sys.ops, c.locks);
      continue;
    }
    const std::string said = step + c.said + "     Записан: ";
    EXPECT_EQ(rest.substr(0, said.size()), said);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(sys.files.count(kDefault + "\\veltor-dzyudo.html"), 1u);
  }
}

// Each input answers the folder question with 1 first, then the last question.
TEST(Run, FinalAnswers) {
  for (const char* no : {"н\n", "нет\n", "no\n", "0\n"}) {
    SCOPED_TRACE(no);
    fake::System sys = withHome();
    const Outcome o = run(sys, std::string("1\n") + no);
    EXPECT_EQ(o.status, 0);
    // After a no the run waits with the pause text, so that the window does not close at once.
    // Sizes count bytes here, in the output and in the constants alike, which keeps the cut right
    // for Cyrillic.
    EXPECT_EQ(o.out.substr(o.out.size() - kFinal.size() - kPause.size()), kFinal + kPause);
    EXPECT_FALSE(has(sys.ops, "start cmd"));
  }
  // Capitals count as yes, and so do the two byte pairs that are not valid UTF-8.
  for (const char* yes : {"Да\n", "Y\n", "\xA4\xA0\n", "\xE4\xE0\r\n"}) {
    SCOPED_TRACE(yes);
    fake::System sys = withHome();
    const Outcome o = run(sys, std::string("1\n") + yes);
    // The output ends with the question, so a yes leads to no pause.
    EXPECT_EQ(o.out.substr(o.out.size() - kFinal.size()), kFinal);
    EXPECT_TRUE(has(sys.ops, "start cmd"));
  }
}

// A page that cannot be opened is no failure of the installation, but the
// window stays open with the reason and the way to open it by hand.
TEST(Run, PageThatCannotBeOpened) {
  fake::System sys = withHome();
  const std::string err = "exec: \"cmd\": executable file not found in %PATH%";
  sys.failRun["cmd"] = err;
  const Outcome o = run(sys, "");
  EXPECT_EQ(o.status, 0);
  const std::string tail = kFinal + "\n     Открыть не удалось: " + err + "\n" +
                           "  Пульт открывается двойным щелчком по файлу программы:\n    " + kDefault +
                           "\\veltor-dzyudo.html\n  Табло — кнопкой «Табло в новом окне» на пульте.\n" + kPause;
  ASSERT_GE(o.out.size(), tail.size());
  EXPECT_EQ(o.out.substr(o.out.size() - tail.size()), tail);
}

TEST(Run, TypedFolderNeverStandsOnCmdsCommandLine) {
  // cmd would read & ^ | as its own syntax and expand %NAME% even inside
  // quotes; the folder reaches it only as the working folder.
  fake::System sys = withHome();
  // The quotes in this name stay, because only a pair around the whole path is taken off and this
  // path begins with D.
  const Outcome o = run(sys, "2\nD:\\Kubok & %PATH% ^1 \"x\"\n");
  EXPECT_EQ(o.status, 0);
  ASSERT_FALSE(sys.runs.empty());
  const fake::Run& open = sys.runs.back();
  EXPECT_EQ(open.program, "cmd");
  EXPECT_EQ(open.args, (std::vector<std::string>{"/c", "start", "", "veltor-dzyudo.html"}));
  EXPECT_EQ(open.cwd, "D:\\Kubok & %PATH% ^1 \"x\"\\Veltor-dzyudo");
}

TEST(Run, FolderThatCannotBeCreated) {
  fake::System sys = withHome();
  const std::string err = "mkdir " + kDefault + ": Access is denied.";
  sys.failMakeDirs[kDefault] = err;
  // The first Enter accepts the default folder, the second is for the closing pause.
  const Outcome o = run(sys, "\n\n");
  EXPECT_EQ(o.status, 1);
  // The folder passes the checks and fails when it is made. A failure of the folder itself has its
  // own message, different from the one for a file of the payload.
  EXPECT_EQ(o.out, header(kDefault) + kAsk + "\n  1. Файл программы\n" +
                       "\n  Не удалось создать папку: " + err + "\n" + kPause);
  EXPECT_TRUE(sys.written.empty());
  EXPECT_TRUE(sys.runs.empty());
}

// Refused by its name alone, the folder stops the run before anything is
// made; the host reaches this through the same rule as Windows.
TEST(Run, FolderRefusedByItsName) {
  const std::string nul = std::string("D:\\Zal\0Kubok", 12);
  const std::string deep = "D:\\" + std::string(231, 'k');  // 248 with "\\Veltor-dzyudo"
  const struct {
    std::string typed, folder, why;
  } cases[] = {
      {nul, nul + "\\Veltor-dzyudo", "The filename, directory name, or volume label syntax is incorrect."},
      {deep, deep + "\\Veltor-dzyudo", "The filename or extension is too long."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fake::System sys = withHome();
    const Outcome o = run(sys, "2\n" + c.typed + "\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, header(kDefault) + kAsk + kPath + "\n  1. Файл программы\n" +
                         "\n  Не удалось создать папку: mkdir " + c.folder + ": " + c.why + "\n" + kPause);
    EXPECT_EQ(sys.ops, (std::vector<std::string>{"lock veltor-papka-" + paths::key(c.folder) + " 0",
                                                 "check " + c.folder}));
  }
}

// A payload that cannot be installed stops the run with the write message and
// leaves an older installation as it was, or nothing at all: the paths and
// the files to be replaced are tried before the folder is made. (These runs
// used to write README.txt, and the page, before the failure.)
TEST(Run, PayloadThatCannotBeWritten) {
  const std::string page = kDefault + "\\veltor-dzyudo.html";
  const std::string readme = kDefault + "\\README.txt";
  // 3 + 227 + 14 = 244 still fits as a folder, and README.txt with 255 and its temporary with 257
  // fit as files. The page makes 244 + 1 + 18 = 263, so it is the first path refused. The table
  // types this folder without its last 14 characters, which the installer adds again.
  const std::string longDir = "D:\\" + std::string(227, 'k') + "\\Veltor-dzyudo";  // 244 long
  const std::string held = "open " + page + ": The process cannot access the file because it is being used by another process.";
  const std::string full = "write " + kDefault + "\\~veltor2.tmp: There is not enough space on the disk.";
  const std::map<std::string, std::string> old = {{readme, "old r"}, {page, "old p"}};
  // The lambdas capture the strings above by reference and are called while those still live.
  // `madeFolder` is true only for the full disk, the one failure that shows itself after the
  // checks, when the folder already exists.
  const struct {
    const char* name;
    std::string input;
    bool update;
    std::function<void(fake::System&)> fail;
    std::string err;
    bool madeFolder;
  } cases[] = {
      {"a page path past the limit", "2\n" + longDir.substr(0, longDir.size() - 14) + "\n", false,
       [](fake::System&) {},
       "open " + longDir + "\\veltor-dzyudo.html: The filename or extension is too long.", false},
      {"a page held open", "", true, [&](fake::System& s) { s.failReplace[page] = held; }, held, false},
      {"a page held open, fresh", "", false, [&](fake::System& s) { s.failReplace[page] = held; }, held,
       false},
      {"a full disk", "", true, [&](fake::System& s) { s.failWriteMidway[kDefault + "\\~veltor2.tmp"] = {2, full}; },
       full, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::System sys = withHome();
    if (c.update) sys.files = old;
    c.fail(sys);
    const Outcome o = run(sys, c.input);
    EXPECT_EQ(o.status, 1);
    // With empty input the path question is not asked, so only the first prompt is expected.
    const std::string asked = c.input.empty() ? kAsk : kAsk + kPath;
    EXPECT_EQ(o.out, header(kDefault) + asked + "\n  1. Файл программы\n" +
                         "\n  Не удалось записать файл программы: " + c.err + "\n" + kPause);
    // With the full disk README.txt is already written under its temporary name; that one has to
    // be gone as well, and the old text still in place.
    EXPECT_EQ(sys.files, (c.update ? old : std::map<std::string, std::string>()));
    EXPECT_EQ(!sys.madeDirs.empty(), c.madeFolder);
    EXPECT_TRUE(sys.runs.empty());
  }
}

// Only a program that takes hold of the page between the check and the move
// stops the run here; README.txt, moved before it, is new.
TEST(Run, PageTakenHoldOfDuringTheRun) {
  fake::System sys = withHome();
  // The refused move is the second one. The checks and both writes have succeeded, so this reaches
  // a point the probing cannot cover.
  const std::string page = kDefault + "\\veltor-dzyudo.html";
  const std::string err = "rename " + kDefault + "\\~veltor2.tmp " + page + ": Access is denied.";
  sys.failMove[page] = err;
  const Outcome o = run(sys, "");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, header(kDefault) + kAsk + "\n  1. Файл программы\n" +
                       "\n  Не удалось записать файл программы: " + err + "\n" + kPause);
  // Only the names are compared. The temporary of the page is cleaned up, and the uninstaller is
  // missing because it is written after the payload has succeeded.
  std::vector<std::string> left;
  for (const auto& f : sys.files) left.push_back(f.first);
  EXPECT_EQ(left, std::vector<std::string>{kDefault + "\\README.txt"});  // no uninstaller
  EXPECT_TRUE(sys.runs.empty());
}

// Shortcuts that were not made, whether the script host is missing, fails
// or ends well having made nothing (as Wine's does): the step says why, and
// no line claims a shortcut; the closing lines say how to open the page by
// hand. A failed uninstaller is not mentioned at all.
TEST(Run, ShortcutsThatWereNotMade) {
  const std::string page = kDefault + "\\veltor-dzyudo.html";
  const std::string desk = "C:\\Users\\Trener\\Desktop\\Вельтор татами — дзюдо.lnk";
  const std::string notFound = "exec: \"powershell\": executable file not found in %PATH%";
  const struct {
    const char* name;
    std::function<void(fake::System&)> fail;
    std::string err;
  } cases[] = {
      {"no powershell", [&](fake::System& s) { s.failRun["powershell"] = notFound; }, notFound},
      {"the script stops", [](fake::System& s) { s.exitCodes["powershell"] = 1; }, "exit status 1"},
      {"a script host that makes nothing", [](fake::System& s) { s.makes.clear(); }, "нет ярлыка " + desk},
      {"another installation's script that does not end",
       [](fake::System& s) { s.lockBusy["veltor-yarlyki"] = -1; },
       "другая установка программы делает ярлыки уже 2 минуты"},
      {"and the uninstaller fails too",
       [&](fake::System& s) {
         s.failRun["powershell"] = notFound;
         s.failWrite[kDefault + "\\udalit.bat"] = "open udalit.bat: Access is denied.";
       },
       notFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::System sys = withHome();
    c.fail(sys);
    const Outcome o = run(sys, "1\nн\n");
    EXPECT_EQ(o.status, 0);
    const std::string want = "\n  2. Ярлыки\n     Создать не удалось: " + c.err + "\n\n  " + std::string(62, '=') +
                             "\n  Установка завершена.\n\n"
                             "  Пульт открывается двойным щелчком по файлу программы:\n    " + page +
                             "\n  Табло — кнопкой «Табло в новом окне» на пульте.\n\n" + kFinal + kPause;
    const size_t at = o.out.find("\n  2. Ярлыки\n");
    ASSERT_NE(at, std::string::npos) << o.out;
    EXPECT_EQ(o.out.substr(at), want);
    EXPECT_EQ(o.out.find("ярлык «"), std::string::npos);
    EXPECT_EQ(o.out.find("udalit"), std::string::npos);
  }
}

}  // namespace
