/* Holds a file open in the installer's Wine tests, as a program that reads a
   file without letting others change it does: opens the file named by its
   argument for reading, shared for reading only, writes "held" to standard
   output once it has it and keeps it until its standard input ends. Exits
   with 1 when the file cannot be opened. */
#include <windows.h>
#include <shellapi.h>

int main(void) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 2) return 2;
  HANDLE f = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, NULL);
  if (f == INVALID_HANDLE_VALUE) return 1;
  DWORD n;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &n, NULL);
  char c;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &n, NULL) && n == 1) {
  }
  CloseHandle(f);
  return 0;
}
