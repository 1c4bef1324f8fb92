#include "run.h"

#include "params.h"
#include "paths.h"
#include "shortcuts.h"
#include "uninstall.h"

namespace installer {
namespace {

const std::string kRule(62, '=');

// One installation into a folder at a time, from its first look at the
// folder to its shortcuts: two at once would write the same temporaries
// there. One that is under way keeps the lock for a few seconds; one that
// hangs (a script host that does not end) is waited for two minutes.
constexpr unsigned kLockWaitMs = 2 * 60 * 1000;

std::string folderLock(const std::string& installDir) { return "veltor-papka-" + paths::key(installDir); }

void line(dialogue::Term& t, const std::string& s) { t.console.write(s + "\n"); }

// Opens the page through the command processor. cmd reads its command line as
// syntax of its own: & | < > ^ outside quotes, and %NAME% even inside them. So
// the folder the user typed never stands on that line: cmd starts in the
// install folder and is given only the page's file name, quoted.
os::Error openPage(os::System& sys, const std::string& installDir) {
  return sys.startDetached("cmd", {"/c", "start", "", os::Arg(params::fileName, true)}, installDir);
}

// How to open the panel and the scoreboard without the shortcuts or the
// installer: the page's full path on a line of its own.
void byHand(dialogue::Term& t, const std::string& page) {
  line(t, "  Пульт открывается двойным щелчком по файлу программы:");
  line(t, "    " + page);
  line(t, "  Табло — кнопкой «Табло в новом окне» на пульте.");
}

// The folder the installation goes into, named as Windows creates it: in full
// (the shortcuts and the page launch do not run in our working folder) and
// without the trailing dots and spaces that Windows drops from folder names.
std::string installFolder(os::System& sys, const std::string& chosen) {
  return paths::asCreated(sys.fullPath(chosen));
}

}  // namespace

std::string defaultFolder(os::System& sys) {
  std::string home = sys.env("USERPROFILE");
  if (home.empty()) home = "C:\\";
  return paths::join({home, params::dirName});
}

std::string chooseFolder(dialogue::Term& t, const std::string& defaultDir) {
  for (;;) {
    std::string a = dialogue::ask(t, "  1 — установить сюда (Enter), 2 — выбрать другую папку, 0 — отмена: ");
    if (a.empty()) a = "1";
    if (a == "0") return std::string();
    if (a == "1") return defaultDir;
    if (a == "2") {
      const std::string dir =
          paths::unquote(dialogue::ask(t, "  Введите путь к папке (например D:\\Sorevnovaniya): "));
      if (!dir.empty()) return paths::join({dir, params::dirName});
    }
  }
}

int run(os::System& sys, dialogue::Term& t, const payload::Tree& tree) {
  dialogue::utf8Console(t);
  line(t, "");
  line(t, "  " + params::programTitle());
  line(t, "  " + kRule);
  line(t, "  Сборка программы от " + params::buildDate);
  line(t, "");
  line(t, "  Будут установлены:");
  line(t, "    1. Программа — один файл, открывается в браузере, работает без интернета");
  line(t, "    2. Ярлыки на рабочем столе и в меню «Пуск»: пульт, табло, папка, инструкция");
  line(t, "");
  line(t, "  Ничего больше не ставится: ни Python, ни сервер, ни порты в брандмауэре.");
  line(t, "");
  const std::string defaultDir = defaultFolder(sys);
  line(t, "  Программа будет установлена в папку:");
  line(t, "    " + defaultDir);
  line(t, "");

  const std::string chosen = chooseFolder(t, defaultDir);
  if (chosen.empty()) return dialogue::stop(t, "  Установка отменена.");
  const std::string installDir = installFolder(sys, chosen);

  line(t, "");
  line(t, "  1. Файл программы");
  // A system that gives no lock leaves the run as it was before the lock.
  const std::string lock = folderLock(installDir);
  if (sys.lock(lock, 0) == os::Lock::busy) {
    line(t, "     Идёт другая установка программы — жду, пока она закончится...");
    if (sys.lock(lock, kLockWaitMs) == os::Lock::busy) {
      return dialogue::stop(t,
                            "  Не удалось установить: другая установка программы идёт уже 2 минуты.\n"
                            "  Дождитесь её конца или закройте её окно и запустите установку снова.");
    }
  }
  // Nothing is made, not even the folder, before every path of the
  // installation is known to fit and every file to be replaced can be.
  const std::string folderFailed = "  Не удалось создать папку: ";
  const std::string filesFailed = "  Не удалось записать файл программы: ";
  os::Error err = sys.checkPath(installDir, true);
  if (!err.empty()) return dialogue::stop(t, folderFailed + err);
  err = payload::check(sys, installDir, tree, {uninstallPath(installDir)});
  if (!err.empty()) return dialogue::stop(t, filesFailed + err);
  err = sys.makeDirs(installDir);
  if (!err.empty()) return dialogue::stop(t, folderFailed + err);
  err = payload::writeFiles(sys, installDir, tree);
  if (!err.empty()) return dialogue::stop(t, filesFailed + err);
  writeUninstall(sys, installDir);
  const std::string page = paths::join({installDir, params::fileName});
  line(t, "     Записан: " + page);

  line(t, "");
  line(t, "  2. Ярлыки");
  // No line after a failed step claims what it did not do: without the
  // shortcuts the closing lines say how to open the page by hand instead.
  err = shortcuts(sys, installDir);
  const bool linked = err.empty();
  if (linked) {
    line(t, "     Готово: на рабочем столе и в меню «Пуск»");
  } else {
    line(t, "     Создать не удалось: " + err);
  }
  // Files and shortcuts are done: another installer may go on.
  sys.unlock(lock);

  line(t, "");
  line(t, "  " + kRule);
  line(t, "  Установка завершена.");
  line(t, "");
  if (linked) {
    line(t, "  На рабочем столе появился ярлык «" + params::programTitle() + "» — он открывает пульт,");
    line(t, "  и рядом «— табло»: его окно выносят на телевизор или второй экран.");
  } else {
    byHand(t, page);
  }
  line(t, "");

  if (dialogue::yes(dialogue::ask(t, "  Открыть пульт сейчас? (Enter — да, н — нет): "))) {
    err = openPage(sys, installDir);
    if (err.empty()) return 0;
    // The window stays open, so that the user reads why nothing opened.
    line(t, "");
    line(t, "     Открыть не удалось: " + err);
    if (linked) byHand(t, page);
  }
  dialogue::pause(t);
  return 0;
}

}  // namespace installer
