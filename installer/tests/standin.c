/* A stand-in for a Windows program in the installer's Wine tests. It writes
   its working folder and its command line (UTF-8, one per line) to the file
   named by VELTOR_RECORD and exits with the code in VELTOR_EXIT (default 0).
   The record appears whole: written beside, then moved into place. */
#include <windows.h>
#include <stdlib.h>

static void put(HANDLE f, const wchar_t* s) {
  char buf[16384];
  DWORD done;
  int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, buf, sizeof buf, NULL, NULL);
  if (n > 1) WriteFile(f, buf, (DWORD)(n - 1), &done, NULL);
}

int main(void) {
  wchar_t rec[2048], tmp[2100], cwd[2048], code[32];
  if (GetEnvironmentVariableW(L"VELTOR_RECORD", rec, 2048)) {
    lstrcpyW(tmp, rec);
    lstrcatW(tmp, L".part");
    HANDLE f = CreateFileW(tmp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f != INVALID_HANDLE_VALUE) {
      GetCurrentDirectoryW(2048, cwd);
      put(f, cwd);
      put(f, L"\n");
      put(f, GetCommandLineW());
      put(f, L"\n");
      CloseHandle(f);
      MoveFileExW(tmp, rec, MOVEFILE_REPLACE_EXISTING);
    }
  }
  if (GetEnvironmentVariableW(L"VELTOR_EXIT", code, 32)) return _wtoi(code);
  return 0;
}
