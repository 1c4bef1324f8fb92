#include "uninstall.h"

#include "params.h"
#include "payload.h"
#include "paths.h"
#include "shortcuts.h"

std::string uninstallText(const std::string& title, const std::vector<std::string>& files) {
  // One "del" for all the files (its messages go nowhere, a file already gone
  // is no error), and the same list for the files that are still there
  // afterwards (read-only, or held open by a program).
  std::string del = "del", names;
  for (const std::string& f : files) {
    del += " \"%~dp0" + f + "\"";
    names += (names.empty() ? "\"" : " \"") + f + "\"";
  }
  // cmd reads the file under code page 65001 (line 2), so the Cyrillic lines
  // are plain UTF-8. The data in the browser is named before anything is
  // removed: the page's button that erases it is gone with the page.
  // PowerShell silences its own errors and ends with "exit 0" (a shortcut
  // already gone would end it with 1), so a level above 0 after it means that
  // it did not run the command (9009: none on the search path). The file stays
  // while a file of the list does, so that it can be run again. The last line
  // leaves the folder first: Windows removes no folder that a program is in,
  // and rd only an empty one, so a file of the user's keeps it.
  return "@echo off\r\n"
         "chcp 65001 >nul\r\n"
         "cd /d \"%~dp0\"\r\n"
         "title Удаление: " + title + "\r\n"
         "echo.\r\n"
         "echo    Удаление программы \"" + title + "\"\r\n"
         "echo.\r\n"
         "echo Участники, протокол и настройки хранятся в браузере, и удаление программы\r\n"
         "echo их не тронет. Чтобы убрать и их, ответьте 0, откройте программу, нажмите\r\n"
         "echo «Удалить все данные» в конце вкладки «Участники и время» и запустите\r\n"
         "echo udalit.bat снова.\r\n"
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
         "Remove-Item -LiteralPath $p -Recurse -Force -ErrorAction SilentlyContinue; exit 0\" 2>nul\r\n"
         "if errorlevel 1 (echo Ярлыки не удалены: Windows PowerShell не запустился.& "
         "echo Удалите их сами с рабочего стола и из меню «Пуск».)\r\n" +
         del + " 2>nul\r\n"
         "set ostalis=\r\n"
         "for %%f in (" + names + ") do if exist \"%~dp0%%~f\" set ostalis=1\r\n"
         "echo.\r\n"
         "if not defined ostalis goto udaleno\r\n"
         "for %%f in (" + names + ") do if exist \"%~dp0%%~f\" echo Не удалось удалить %%~f\r\n"
         "echo Их держит открытыми другая программа, или они только для чтения.\r\n"
         "echo Закройте её или снимите «Только чтение» и запустите udalit.bat снова.\r\n"
         "pause\r\n"
         "exit /b\r\n"
         ":udaleno\r\n"
         "echo Программа удалена.\r\n"
         "pause\r\n"
         "cd /d \"%~dp0..\" & del \"%~f0\" & rd \"%~dp0\" 2>nul\r\n";
}

std::string uninstallPath(const std::string& installDir) {
  return paths::join({installDir, "udalit.bat"});
}

void writeUninstall(os::System& sys, const std::string& installDir) {
  sys.writeFile(uninstallPath(installDir), uninstallText(params::programTitle(), payload::fileNames()));
}
