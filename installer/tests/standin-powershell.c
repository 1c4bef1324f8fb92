/* Stands in for Windows PowerShell in the Wine tests. Appends its arguments
   (one a line, UTF-8, then a line "--") to powershell-calls.txt in the folder
   named by VELTOR_STANDIN_LOG, copies the file given after -File to script.ps1
   there, waits VELTOR_PS_SLEEP milliseconds (none when unset) as a slow
   script host would, and exits with the code in VELTOR_PS_EXIT (0 when unset).
   With VELTOR_PS_MAKE set it makes the shortcut files that the script given
   after -File names, as the script would: for each line "  mk $f 'NAME' ..."
   or "  mkurl $f 'NAME' ..." the file NAME.lnk or NAME.url (its content a
   mark of its own) in the desktop folder and in the folder named on the line
   "$prg = Join-Path (...) 'TITLE'" in the Start menu's programs folder, both
   as the shell reports them.
   Wine's cmd decodes a batch file in the OEM code page whatever chcp says;
   with VELTOR_PS_OEM set the arguments are encoded back in that code page,
   which gives the batch file's own bytes. */
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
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

/* The characters PowerShell takes for a single quote. */
static int isQuote(wchar_t c) { return c == L'\'' || (c >= 0x2018 && c <= 0x201B); }

/* The value of the single-quoted string that opens at s (a doubled quote
   stands for one) into out; gives the text after it, or NULL. */
static const wchar_t* quoted(const wchar_t* s, wchar_t* out, int room) {
  int n = 0;
  if (!isQuote(*s)) return NULL;
  for (s++; *s; s++) {
    if (isQuote(*s)) {
      if (!isQuote(s[1])) break;
      s++;
    }
    if (n + 1 < room) out[n++] = *s;
  }
  out[n] = 0;
  return *s ? s + 1 : NULL;
}

static int startsWith(const wchar_t* s, const wchar_t* prefix) {
  return wcsncmp(s, prefix, lstrlenW(prefix)) == 0;
}

static void touch(const wchar_t* folder, const wchar_t* name, const wchar_t* ending) {
  wchar_t path[2 * MAX_PATH];
  lstrcpyW(path, folder);
  lstrcatW(path, L"\\");
  lstrcatW(path, name);
  lstrcatW(path, ending);
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  DWORD n;
  if (f != INVALID_HANDLE_VALUE) {
    WriteFile(f, "made by the stand-in\r\n", 22, &n, NULL);
    CloseHandle(f);
  }
}

static void makeShortcuts(const wchar_t* script) {
  HANDLE f = CreateFileW(script, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (f == INVALID_HANDLE_VALUE) return;
  static char bytes[65536];
  static wchar_t text[65536];
  DWORD n = 0;
  ReadFile(f, bytes, sizeof bytes - 1, &n, NULL);
  CloseHandle(f);
  int skip = n >= 3 && (unsigned char)bytes[0] == 0xEF ? 3 : 0;
  int len = MultiByteToWideChar(CP_UTF8, 0, bytes + skip, (int)n - skip, text, 65535);
  text[len] = 0;
  wchar_t desk[MAX_PATH], prg[2 * MAX_PATH], name[MAX_PATH];
  if (SHGetFolderPathW(NULL, CSIDL_DESKTOPDIRECTORY, NULL, 0, desk) != S_OK) return;
  if (SHGetFolderPathW(NULL, CSIDL_PROGRAMS, NULL, 0, prg) != S_OK) return;
  const wchar_t* folders[2] = {desk, prg};
  for (wchar_t* line = text; line && *line;) {
    wchar_t* end = wcschr(line, L'\n');
    if (end) *end = 0;
    const wchar_t* at;
    if (startsWith(line, L"$prg = Join-Path ") && (at = wcsstr(line, L"('Programs')) ")) &&
        quoted(at + 14, name, MAX_PATH)) {
      lstrcatW(prg, L"\\");
      lstrcatW(prg, name);
      CreateDirectoryW(prg, NULL);
    } else if (startsWith(line, L"  mk $f ") && quoted(line + 8, name, MAX_PATH)) {
      for (int i = 0; i < 2; i++) touch(folders[i], name, L".lnk");
    } else if (startsWith(line, L"  mkurl $f ") && quoted(line + 11, name, MAX_PATH)) {
      for (int i = 0; i < 2; i++) touch(folders[i], name, L".url");
    }
    line = end ? end + 1 : NULL;
  }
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
  if (GetEnvironmentVariableW(L"VELTOR_PS_MAKE", code, 16)) {
    for (int i = 1; i + 1 < argc; i++) {
      if (lstrcmpiW(argv[i], L"-File") == 0) makeShortcuts(argv[i + 1]);
    }
  }
  if (GetEnvironmentVariableW(L"VELTOR_PS_SLEEP", code, 16)) Sleep((DWORD)_wtoi(code));
  if (GetEnvironmentVariableW(L"VELTOR_PS_EXIT", code, 16)) return _wtoi(code);
  return 0;
}
