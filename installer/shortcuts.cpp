#include "shortcuts.h"

#include <vector>

#include "params.h"
#include "paths.h"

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
  // The line breaks belong to the fixed texts; each quoted value sits between them.
  // The scoreboard's URL comes finished (paths::fileUrl, pure ASCII): the
  // script writes the shortcut file in ASCII, which would turn any other
  // character into "?".
  return R"PS($ErrorActionPreference='Stop'
$w = New-Object -ComObject WScript.Shell
$dsk = [Environment]::GetFolderPath('Desktop')
$prg = Join-Path ([Environment]::GetFolderPath('Programs')) )PS" +
         psQuote(title) + R"PS(
New-Item -ItemType Directory -Path $prg -Force | Out-Null
$dir = )PS" + psQuote(installDir) + R"PS(
$app = Join-Path $dir )PS" + psQuote(fileName) + R"PS(
$ico = Join-Path $dir 'znachok-zapusk.ico'
function mk($folder, $name, $target, $desc, $icon) {
  $l = $w.CreateShortcut((Join-Path $folder ($name + '.lnk')))
  $l.TargetPath = $target
  $l.WorkingDirectory = $dir
  $l.Description = $desc
  $ip = Join-Path $dir $icon
  if (Test-Path -LiteralPath $ip) { $l.IconLocation = $ip + ',0' }
  $l.Save()
}
function mkurl($folder, $name, $url, $icon) {
  $p = Join-Path $folder ($name + '.url')
  $ip = Join-Path $dir $icon
  $lines = @('[InternetShortcut]', 'URL=' + $url)
  if (Test-Path -LiteralPath $ip) { $lines += @('IconFile=' + $ip, 'IconIndex=0') }
  Set-Content -LiteralPath $p -Value $lines -Encoding ASCII
}
$url = )PS" + psQuote(paths::fileUrl(paths::join({installDir, fileName}))) + R"PS(
foreach ($f in @($dsk, $prg)) {
  mk $f )PS" + psQuote(title) + R"PS( $app 'Пульт и табло одним файлом' 'znachok-zapusk.ico'
  mkurl $f )PS" + psQuote(title + " — табло") + R"PS( ($url + '#tablo') 'znachok-zapusk.ico'
  mk $f )PS" + psQuote(title + " — папка программы") +
         R"PS( $dir 'Файл программы и инструкция' 'znachok-papka.ico'
  mk $f )PS" + psQuote(title + " — инструкция") +
         R"PS( (Join-Path $dir 'README.txt') 'Как работать с вельтором' 'znachok-instrukciya.ico'
}
)PS";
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
