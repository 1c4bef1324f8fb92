#include "uninstall.h"

#include "params.h"
#include "payload.h"
#include "paths.h"
#include "shortcuts.h"

std::string uninstallText(const std::string& title, const std::vector<std::string>& files) {
  // One "del" for all the files; its messages go nowhere, a file already gone
  // is no error.
  std::string del = "del";
  for (const std::string& f : files) del += " \"%~dp0" + f + "\"";
  del += " 2>nul\r\n";
  // cmd reads the file under code page 65001 (line 2), so the Cyrillic lines
  // are plain UTF-8.
  return "@echo off\r\n"
         "chcp 65001 >nul\r\n"
         "cd /d \"%~dp0\"\r\n"
         "title Удаление: " + title + "\r\n"
         "echo.\r\n"
         "echo    Удаление программы \"" + title + "\"\r\n"
         "echo.\r\n"
         "choice /c 10 /n /m \"Удалить программу? 1 - да, 0 - нет: \"\r\n"
         "if errorlevel 2 exit /b\r\n"
         "powershell -NoProfile -ExecutionPolicy Bypass -Command \"$t='" + psEscape(title) +
         "'; $d=[Environment]::GetFolderPath('Desktop'); "
         "Get-ChildItem -LiteralPath $d -Filter ($t+'*.lnk') | "
         "Remove-Item -Force -ErrorAction SilentlyContinue; "
         "Get-ChildItem -LiteralPath $d -Filter ($t+'*.url') | "
         "Remove-Item -Force -ErrorAction SilentlyContinue; "
         "$p=Join-Path ([Environment]::GetFolderPath('Programs')) $t; "
         "Remove-Item -LiteralPath $p -Recurse -Force -ErrorAction SilentlyContinue\"\r\n"
         + del +
         "echo.\r\n"
         "echo Программа удалена.\r\n"
         "echo Участники, протокол и настройки хранятся в браузере — чтобы убрать и их,\r\n"
         "echo откройте программу и нажмите «Удалить все данные» в конце вкладки «Участники и время».\r\n"
         "pause\r\n"
         "del \"%~f0\"\r\n";
}

std::string uninstallPath(const std::string& installDir) {
  return paths::join({installDir, "udalit.bat"});
}

void writeUninstall(os::System& sys, const std::string& installDir) {
  sys.writeFile(uninstallPath(installDir), uninstallText(params::programTitle(), payload::fileNames()));
}
