#include "shortcuts.h"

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
  const std::map<std::string, std::string> values = {
      {"title", psQuote(title)},
      {"dir", psQuote(installDir)},
      {"file", psQuote(fileName)},
      {"url", psQuote(paths::fileUrl(paths::join({installDir, fileName})))},
      {"board", psQuote(title + " — табло")},
      {"folder", psQuote(title + " — папка программы")},
      {"guide", psQuote(title + " — инструкция")},
  };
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
  return runPS(sys, shortcutScript(params::programTitle(), installDir, params::fileName));
}
