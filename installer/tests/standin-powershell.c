/* Stands in for Windows PowerShell in the Wine tests. Appends its arguments
   (one a line, UTF-8, then a line "--") to powershell-calls.txt in the folder
   named by VELTOR_STANDIN_LOG, copies the file given after -File to script.ps1
   there, waits VELTOR_PS_SLEEP milliseconds (none when unset) as a slow
   script host would, and exits with the code in VELTOR_PS_EXIT (0 when unset).
   Wine's cmd decodes a batch file in the OEM code page whatever chcp says;
   with VELTOR_PS_OEM set the arguments are encoded back in that code page,
   which gives the batch file's own bytes. */
#include <windows.h>
#include <shellapi.h>
#include <stdlib.h>

static wchar_t logDir[MAX_PATH];

static void logPath(wchar_t* out, const wchar_t* name) {
  lstrcpyW(out, logDir);
  lstrcatW(out, L"\\");
  lstrcatW(out, name);
}

static UINT codePage = CP_UTF8;

static void appendLine(HANDLE f, const wchar_t* text) {
  char buf[8192];
  DWORD n = (DWORD)WideCharToMultiByte(codePage, 0, text, -1, buf, sizeof buf - 1, NULL, NULL);
  if (n == 0) return;
  buf[n - 1] = '\n';
  WriteFile(f, buf, n, &n, NULL);
}

int main(void) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  wchar_t path[MAX_PATH], code[16];
  if (GetEnvironmentVariableW(L"VELTOR_PS_OEM", code, 16)) codePage = CP_OEMCP;
  if (GetEnvironmentVariableW(L"VELTOR_STANDIN_LOG", logDir, MAX_PATH)) {
    logPath(path, L"powershell-calls.txt");
    HANDLE f = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    for (int i = 1; i < argc; i++) {
      appendLine(f, argv[i]);
      if (lstrcmpiW(argv[i], L"-File") == 0 && i + 1 < argc) {
        wchar_t copy[MAX_PATH];
        logPath(copy, L"script.ps1");
        CopyFileW(argv[i + 1], copy, FALSE);
      }
    }
    appendLine(f, L"--");
    CloseHandle(f);
  }
  if (GetEnvironmentVariableW(L"VELTOR_PS_SLEEP", code, 16)) Sleep((DWORD)_wtoi(code));
  if (GetEnvironmentVariableW(L"VELTOR_PS_EXIT", code, 16)) return _wtoi(code);
  return 0;
}
