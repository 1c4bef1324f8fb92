#include <windows.h>
#include <shlobj.h>

#include <map>

#include "cmdline.h"
#include "os.h"
#include "paths.h"
#include "text.h"

namespace os {
namespace {

std::wstring wide(const std::string& s) {
  const std::u16string w = text::toUtf16(s);
  // wchar_t has 16 bits on Windows, so each UTF-16 unit fits one element, and surrogate pairs pass
  // through as two.
  return std::wstring(w.begin(), w.end());
}

std::string narrow(const wchar_t* s, size_t n) {
  return text::toUtf8(std::u16string(reinterpret_cast<const char16_t*>(s), n));
}

// The system's text for a Win32 error code, in UTF-8, on one line, without
// the line end that the message table adds.
std::string message(DWORD code) {
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address here.
  // That is why the call gets the address of the pointer as its buffer, and why LocalFree follows.
  wchar_t* buf = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string s;
  if (n > 0 && buf) s = narrow(buf, n);
  if (buf) LocalFree(buf);
  std::string out;
  for (char c : s) {
    if (c == '\r' || c == '\n') {
      // A run of line ends becomes one space, with none at the start: "a\r\nb" gives "a b".
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  // A code that the system has no text for still shows its number.
  return out.empty() ? "Win32 error " + std::to_string(code) : out;
}

Error failure(const std::string& op, const std::string& path, DWORD code) {
  return op + " " + path + ": " + message(code);
}

// The full form of `path`. A path that holds a NUL stays as it is: the
// system would read only the part before it, and limit() refuses it whole.
std::string full(const std::string& path) {
  if (path.find('\0') != std::string::npos) return path;
  const std::wstring w = wide(path);
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    // When the text fits, n leaves out the terminator and is below the buffer size. When it
    // doesn't, n is the size needed with the terminator, so the next round has room after the
    // resize.
    const DWORD n = GetFullPathNameW(w.c_str(), static_cast<DWORD>(buf.size()), &buf[0], nullptr);
    if (n == 0) return path;
    if (n < buf.size()) return narrow(buf.data(), n);
    buf.resize(n);
  }
}

// The error of operation `op` on a path that Windows would refuse by its name
// (paths::limit), or none.
Error refused(const std::string& op, const std::string& path, bool folder) {
  // The limit applies to the full form, since a short relative path may grow too long once the
  // current folder is put before it. The error still names the path as the caller gave it.
  switch (paths::limit(full(path), folder)) {
    case paths::Limit::nul:
      return failure(op, path, ERROR_INVALID_NAME);
    case paths::Limit::tooLong:
      return failure(op, path, ERROR_FILENAME_EXCED_RANGE);
    case paths::Limit::fits:
      break;
  }
  return Error();
}

DWORD attributes(const std::string& path) { return GetFileAttributesW(wide(path).c_str()); }

bool isDir(const std::string& path) {
  const DWORD a = attributes(path);
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would pass
  // for a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool isFile(const std::string& path) {
  const DWORD a = attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder above `path`, or "" when there is none to create ("D:", "C:\").
std::string parentOf(const std::string& path) {
  // The three loops drop trailing separators, then the last name, then the separators before it:
  // "C:\a\b\" becomes "C:\a\b", "C:\a\" and "C:\a". From "C:\a" only "C:" is left, which counts as
  // no parent and ends the recursion in makeDirs.
  size_t end = path.size();
  while (end > 0 && (path[end - 1] == '\\' || path[end - 1] == '/')) end--;
  while (end > 0 && path[end - 1] != '\\' && path[end - 1] != '/') end--;
  while (end > 0 && (path[end - 1] == '\\' || path[end - 1] == '/')) end--;
  std::string parent = path.substr(0, end);
  if (parent.empty() || (parent.size() == 2 && parent[1] == ':')) return std::string();
  return parent;
}

// A child receives only handles marked inheritable, which the standard ones need not be, so this
// makes a duplicate that is. A null or invalid handle, or one that can't be duplicated, comes back
// itself; the caller must therefore not close the result without comparing it with the original.
HANDLE inheritable(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return h;
  HANDLE dup = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return h;
  }
  return dup;
}

class Win32System : public System {
 public:
  // A named mutex: the system lets go of it when its holder ends, even when
  // it is killed (the next one finds it abandoned, and takes it all the same).
  Lock lock(const std::string& name, unsigned waitMs) override {
    HANDLE& mutex = mutexes_[name];
    if (!mutex) mutex = CreateMutexW(nullptr, FALSE, wide("Local\\" + name).c_str());
    if (!mutex) return Lock::failed;
    switch (WaitForSingleObject(mutex, waitMs)) {
      case WAIT_OBJECT_0:
      case WAIT_ABANDONED:
        return Lock::taken;
      case WAIT_TIMEOUT:
        return Lock::busy;
      default:
        return Lock::failed;
    }
  }

  void unlock(const std::string& name) override {
    const auto it = mutexes_.find(name);
    if (it != mutexes_.end() && it->second) ReleaseMutex(it->second);
  }

  std::string env(const std::string& name) override {
    const std::wstring w = wide(name);
    std::wstring buf(256, L'\0');
    for (;;) {
      const DWORD n = GetEnvironmentVariableW(w.c_str(), &buf[0], static_cast<DWORD>(buf.size()));
      // An unset variable and an empty one look the same here; both give "".
      if (n == 0) return std::string();
      if (n < buf.size()) return narrow(buf.data(), n);
      buf.resize(n);
    }
  }

  std::string tempDir() override {
    wchar_t buf[MAX_PATH + 2];
    const DWORD n = GetTempPathW(MAX_PATH + 2, buf);
    std::string dir = n > 0 && n <= MAX_PATH + 1 ? narrow(buf, n) : std::string("C:\\Windows\\Temp");
    // A drive root keeps its backslash: "C:\" has three characters, and "C:" alone would mean the
    // current folder of that drive.
    if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
    return dir;
  }

  std::string shellFolder(Shell which) override {
    wchar_t buf[MAX_PATH];
    const int csidl = which == Shell::desktop ? CSIDL_DESKTOPDIRECTORY : CSIDL_PROGRAMS;
    if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf) != S_OK) return std::string();
    return narrow(buf, lstrlenW(buf));
  }

  bool fileTime(const std::string& path, std::uint64_t* written) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return false;
    }
    *written = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
               data.ftLastWriteTime.dwLowDateTime;
    return true;
  }

  Error checkPath(const std::string& path, bool folder) override {
    return refused(folder ? "mkdir" : "open", path, folder);
  }

  Error makeDirs(const std::string& path) override {
    const Error refusal = refused("mkdir", path, true);
    if (!refusal.empty()) return refusal;
    const DWORD a = attributes(path);
    if (a != INVALID_FILE_ATTRIBUTES) {
      return (a & FILE_ATTRIBUTE_DIRECTORY) ? Error() : failure("mkdir", path, ERROR_DIRECTORY);
    }
    const std::string parent = parentOf(path);
    // CreateDirectoryW makes only the last folder of a path, so the parents come first, from the
    // topmost missing one down.
    if (!parent.empty()) {
      const Error e = makeDirs(parent);
      if (!e.empty()) return e;
    }
    if (!CreateDirectoryW(wide(path).c_str(), nullptr)) {
      // Read before isDir, whose own system call may replace the last error. If a folder stands
      // there after all, for instance because another process has just made it, the goal is met
      // and the failure is ignored.
      const DWORD code = GetLastError();
      if (!isDir(path)) return failure("mkdir", path, code);
    }
    return Error();
  }

  Error writeFile(const std::string& path, const std::string& bytes) override {
    const Error refusal = refused("open", path, false);
    if (!refusal.empty()) return refusal;
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failure("open", path, GetLastError());
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      DWORD done = 0;
      const DWORD chunk = left > (1u << 20) ? (1u << 20) : static_cast<DWORD>(left);
      if (!WriteFile(h, p, chunk, &done, nullptr)) {
        const DWORD code = GetLastError();
        CloseHandle(h);
        return failure("write", path, code);
      }
      p += done;
      left -= done;
    }
    // On the disk before the file is moved into place: a power cut after the
    // move must not leave a file whose bytes were still in the cache.
    if (!FlushFileBuffers(h)) {
      const DWORD code = GetLastError();
      CloseHandle(h);
      return failure("write", path, code);
    }
    if (!CloseHandle(h)) return failure("close", path, GetLastError());
    return Error();
  }

  Error removeFile(const std::string& path) override {
    const Error refusal = refused("remove", path, false);
    if (!refusal.empty()) return refusal;
    if (!DeleteFileW(wide(path).c_str())) return failure("remove", path, GetLastError());
    return Error();
  }

  Error moveFile(const std::string& from, const std::string& to) override {
    const std::string op = "rename " + from;
    Error refusal = refused("rename", from, false);
    if (refusal.empty()) refusal = refused(op, to, false);
    if (!refusal.empty()) return refusal;
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return failure(op, to, GetLastError());
    }
    return Error();
  }

  Error tryReplace(const std::string& path) override {
    const Error refusal = refused("open", path, false);
    if (!refusal.empty()) return refusal;
    // Nothing there, or a name that nothing can have: the write reports it.
    const DWORD a = attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) return Error();
    // Windows replaces no read-only file.
    if (a & FILE_ATTRIBUTE_READONLY) return failure("open", path, ERROR_ACCESS_DENIED);
    // DELETE is what the move needs of the file it replaces: a program that
    // holds the file without FILE_SHARE_DELETE refuses it. A folder cannot be
    // opened so at all.
    HANDLE h = CreateFileW(wide(path).c_str(), DELETE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failure("open", path, GetLastError());
    // DELETE is only an access right here; opening and closing the file with it removes nothing.
    CloseHandle(h);
    return Error();
  }

  std::string fullPath(const std::string& path) override { return full(path); }

  Error runWait(const std::string& program, const std::vector<std::string>& args,
                int* exitCode) override {
    Error err;
    const std::string path = find(program, &err);
    if (!err.empty()) return err;

    // TRUE makes the NUL handle inheritable from the start, so it needs no duplicate.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    // The three handles below count only with this flag, and they reach the child only because
    // start is called with inherit set to TRUE.
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
    si.hStdError = inheritable(GetStdHandle(STD_ERROR_HANDLE));

    PROCESS_INFORMATION pi;
    // The command line carries the program's name as the caller gave it, while path names the file
    // that is run.
    const bool started = start(path, commandLine(program, {args.begin(), args.end()}), TRUE,
                               nullptr, &si, &pi, &err);
    // A started child has its own copies by now, so ours can go, and they go after a failed start
    // too. The comparisons spare the process's own output and error handles, which inheritable may
    // have returned unchanged.
    for (HANDLE h : {nul, si.hStdOutput, si.hStdError}) {
      if (h != nullptr && h != INVALID_HANDLE_VALUE && h != GetStdHandle(STD_OUTPUT_HANDLE) &&
          h != GetStdHandle(STD_ERROR_HANDLE)) {
        CloseHandle(h);
      }
    }
    if (!started) return err;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    *exitCode = static_cast<int>(code);
    return Error();
  }

  Error startDetached(const std::string& program, const std::vector<Arg>& args,
                      const std::string& cwd) override {
    Error err;
    const std::string path = find(program, &err);
    if (!err.empty()) return err;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    const std::wstring dir = wide(cwd);
    // FALSE keeps our handles out of the new program, which may outlive the installer.
    if (!start(path, commandLine(program, args), FALSE, dir.c_str(), &si, &pi, &err)) return err;
    // Closing the handle doesn't end the program; it only gives up our means of waiting for it.
    CloseHandle(pi.hProcess);
    return Error();
  }

 private:
  std::map<std::string, HANDLE> mutexes_;

  // The search of PATH is ours, not CreateProcess's: it never looks into the
  // installer's own folder or the current one first.
  std::string find(const std::string& program, Error* err) {
    return lookPath(program, env("PATH"), isFile, err);
  }

  static bool start(const std::string& path, const std::string& cmdline, BOOL inherit,
                    const wchar_t* cwd, STARTUPINFOW* si, PROCESS_INFORMATION* pi, Error* err) {
    std::wstring cmd = wide(cmdline);  // CreateProcessW may write into it
    // With the file given apart from the command line, CreateProcessW does no search of its own,
    // and a space in the path can't be taken for the end of the program's name.
    if (!CreateProcessW(wide(path).c_str(), &cmd[0], nullptr, nullptr, inherit, 0, nullptr, cwd,
                        si, pi)) {
      *err = failure("exec", path, GetLastError());
      return false;
    }
    // The thread handle has no use here. pi->hProcess stays open, and the caller must close it.
    CloseHandle(pi->hThread);
    return true;
  }
};

}  // namespace

System& real() {
  static Win32System sys;
  return sys;
}

}  // namespace os
