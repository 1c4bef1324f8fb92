#include "shortcuts.h"

#include <cstdint>
#include <map>
#include <vector>

#include "params.h"
#include "paths.h"

// shortcuts.ps1.in, built in (shortcut-script.cpp.in): the script's fixed
// text, with "{{name}}" where each quoted value goes.
extern const char kShortcutTemplate[];

namespace {

const char kScriptName[] = "veltor-ps1.ps1";
const char kBom[] = "\xEF\xBB\xBF";

// Installations into different folders share the script's file in the
// temporary folder and the shortcuts' names: their scripts take turns,
// without a word, as each one is done in a few seconds.
const char kLock[] = "veltor-yarlyki";
constexpr unsigned kLockWaitMs = 2 * 60 * 1000;

// Lets go of the lock on every way out.
struct Held {
  os::System& sys;
  ~Held() { sys.unlock(kLock); }
};

// The four shortcuts that the script makes in each folder, in its order: the
// template's marker for the name, what follows the title in it, and the
// ending that the script's function for it (mk, mkurl) gives the file.
struct Shortcut {
  const char* marker;
  const char* suffix;
  const char* ending;
};
const Shortcut kShortcuts[] = {
    {"title", "", ".lnk"},
    {"board", " — табло", ".url"},
    {"folder", " — папка программы", ".lnk"},
    {"guide", " — инструкция", ".lnk"},
};

// The eight shortcut files that the script makes, in its order: four in the
// folder `desktop`, then the same four in the folder named `title` in
// `programs` (the Start menu's).
std::vector<std::string> shortcutFiles(const std::string& desktop, const std::string& programs,
                                       const std::string& title) {
  std::vector<std::string> files;
  for (const std::string& folder : {desktop, paths::join({programs, title})}) {
    for (const Shortcut& k : kShortcuts) files.push_back(paths::join({folder, title + k.suffix + k.ending}));
  }
  return files;
}

// A file's presence and last write before the script ran.
struct Seen {
  bool there;
  std::uint64_t written;
};

// U+2018..U+201B in UTF-8 are E2 80 98..9B. UTF-8 cannot hold these three bytes
// in a row as part of anything else, so a byte scan is safe.
size_t quoteLength(const std::string& s, size_t i) {
  if (s[i] == '\'') return 1;
  if (static_cast<unsigned char>(s[i]) == 0xE2 && i + 2 < s.size() &&
      static_cast<unsigned char>(s[i + 1]) == 0x80) {
    const unsigned char c = static_cast<unsigned char>(s[i + 2]);
    if (c >= 0x98 && c <= 0x9B) return 3;
  }
  return 0;
}

}  // namespace

std::string psEscape(const std::string& value) {
  std::string out;
  out.reserve(value.size() + 8);
  for (size_t i = 0; i < value.size();) {
    const size_t n = quoteLength(value, i);
    if (n) {
      out.append(value, i, n);
      out.append(value, i, n);
      i += n;
    } else {
      out += value[i++];
    }
  }
  return out;
}

std::string psQuote(const std::string& value) { return "'" + psEscape(value) + "'"; }

std::string shortcutScript(const std::string& title, const std::string& installDir,
                           const std::string& fileName) {
  // The scoreboard's URL comes finished (paths::fileUrl, pure ASCII): the
  // script writes the shortcut file in ASCII, which would turn any other
  // character into "?".
  std::map<std::string, std::string> values = {
      {"dir", psQuote(installDir)},
      {"file", psQuote(fileName)},
      {"url", psQuote(paths::fileUrl(paths::join({installDir, fileName})))},
  };
  for (const Shortcut& k : kShortcuts) values[k.marker] = psQuote(title + k.suffix);
  // The template is read once, left to right, so a value that holds "{{"
  // is never taken for a marker.
  const std::string text = kShortcutTemplate;
  std::string out;
  size_t i = 0;
  for (;;) {
    const size_t open = text.find("{{", i);
    const size_t close = open == std::string::npos ? open : text.find("}}", open);
    if (close == std::string::npos) break;
    out.append(text, i, open - i);
    const auto value = values.find(text.substr(open + 2, close - open - 2));
    out += value == values.end() ? text.substr(open, close + 2 - open) : value->second;
    i = close + 2;
  }
  out.append(text, i, std::string::npos);
  return out;
}

os::Error runPS(os::System& sys, const std::string& script) {
  const std::string file = paths::join({sys.tempDir(), kScriptName});
  os::Error err = sys.writeFile(file, kBom + script);
  if (!err.empty()) return err;
  int code = 0;
  err = sys.runWait("powershell", {"-NoProfile", "-ExecutionPolicy", "Bypass", "-File", file},
                    &code);
  sys.removeFile(file);  // a leftover file is harmless: the next run overwrites it
  if (!err.empty()) return err;
  if (code != 0) return "exit status " + std::to_string(code);
  return {};
}

os::Error shortcuts(os::System& sys, const std::string& installDir) {
  if (sys.lock(kLock, kLockWaitMs) == os::Lock::busy) {
    return "другая установка программы делает ярлыки уже 2 минуты";
  }
  const Held held{sys};
  const std::string title = params::programTitle();
  const std::string desktop = sys.shellFolder(os::Shell::desktop);
  const std::string programs = sys.shellFolder(os::Shell::programs);
  const std::vector<std::string> files = shortcutFiles(desktop, programs, title);
  std::vector<Seen> before;
  for (const std::string& f : files) {
    Seen seen{false, 0};
    seen.there = sys.fileTime(f, &seen.written);
    before.push_back(seen);
  }
  const os::Error err = runPS(sys, shortcutScript(title, installDir, params::fileName));
  if (!err.empty()) return err;
  // The script host may end with 0 and have made nothing (Wine's does): only
  // a shortcut written during the run counts as made.
  if (desktop.empty()) return "не найдена папка рабочего стола";
  if (programs.empty()) return "не найдена папка меню «Пуск»";
  for (size_t i = 0; i < files.size(); i++) {
    std::uint64_t written = 0;
    if (!sys.fileTime(files[i], &written)) return "нет ярлыка " + files[i];
    if (before[i].there && before[i].written == written) return "ярлык не обновился: " + files[i];
  }
  return {};
}
