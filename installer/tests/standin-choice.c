/* Stands in for choice.exe, which Wine lacks, in the uninstaller's Wine test:
   prints the prompt given after /m, reads keys from standard input until one
   of /c's keys comes, and exits with that key's place in the list (1 for the
   first). At the end of input it exits with 255. The prompt is written in the
   OEM code page: Wine's cmd decoded the batch file's bytes in it, so this
   gives those bytes back. */
#include <windows.h>
#include <shellapi.h>

int main(void) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const wchar_t* keys = L"YN";
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  for (int i = 1; i + 1 < argc; i++) {
    if (lstrcmpiW(argv[i], L"/c") == 0) keys = argv[i + 1];
    if (lstrcmpiW(argv[i], L"/m") == 0) {
      char buf[1024];
      DWORD n = (DWORD)WideCharToMultiByte(CP_OEMCP, 0, argv[i + 1], -1, buf, sizeof buf, NULL,
                                           NULL);
      if (n > 1) WriteFile(out, buf, n - 1, &n, NULL);
    }
  }
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char c;
  DWORD got;
  while (ReadFile(in, &c, 1, &got, NULL) && got == 1) {
    for (int k = 0; keys[k]; k++) {
      if (keys[k] == (wchar_t)(unsigned char)c) {
        WriteFile(out, "\r\n", 2, &got, NULL);
        return k + 1;
      }
    }
  }
  return 255;
}
