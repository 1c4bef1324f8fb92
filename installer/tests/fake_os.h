// An in-memory os::System for host tests: it records what the code under test
// does and lets a test make chosen operations fail.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "os.h"
#include "paths.h"

namespace fake {

// One program started through runWait or startDetached.
struct Run {
  std::string program;
  std::vector<std::string> args;
  std::vector<bool> quoted;  // startDetached only: the Arg::quoted flags
  std::string cwd;           // startDetached only
  bool detached = false;
};

class System : public os::System {
 public:
  // Environment seen by env(); a missing name reads as "".
  std::map<std::string, std::string> envs;
  std::string temp = "C:\\Temp";
  // The folder that relative paths are taken from.
  std::string cwd = "C:\\Installer";

  // The shell's folders.
  std::string desktop = "C:\\Users\\Trener\\Desktop";
  std::string programs = "C:\\Users\\Trener\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";

  // Current file contents by path, and every write in order (paths repeat).
  std::map<std::string, std::string> files;
  // Each file's last write, a count that every write raises.
  std::map<std::string, std::uint64_t> times;
  std::uint64_t clock = 1000;
  std::vector<std::string> written;
  std::vector<std::string> removed;
  // Folders given to makeDirs, in call order.
  std::vector<std::string> madeDirs;
  // Every operation in order: "check P", "mkdir P", "write P", "move FROM TO",
  // "probe P" (tryReplace), "remove P", "run PROG", "start PROG", "lock NAME
  // WAIT", "unlock NAME".
  std::vector<std::string> ops;
  std::vector<Run> runs;

  // Errors to return for a path (writeFile, makeDirs, removeFile, tryReplace;
  // moveFile by its target) or a program (runWait, startDetached). A failed
  // operation changes nothing. Paths that paths::limit refuses fail by
  // themselves, with the texts Windows gives.
  std::map<std::string, os::Error> failWrite, failMakeDirs, failRemove, failMove, failReplace,
      failRun;
  // A write that fails midway, as on a full disk: the file is left holding the
  // first `kept` bytes. The first `after` writes to the path succeed.
  struct Midway {
    size_t kept;
    os::Error err;
    int after = 0;
  };
  std::map<std::string, Midway> failWriteMidway;
  // Exit code that runWait reports per program (0 when absent).
  std::map<std::string, int> exitCodes;
  // Files that a program writes while it runs (runWait), by program: for
  // "powershell" the eight shortcuts that this build's script makes in the
  // folders above, as Windows PowerShell does.
  std::map<std::string, std::vector<std::string>> makes = {{"powershell", shortcuts()}};

  std::vector<std::string> shortcuts() const {
    const std::string title = "Вельтор татами — дзюдо";
    std::vector<std::string> out;
    for (const std::string& folder : {desktop, programs + "\\" + title}) {
      for (const char* name : {".lnk", " — табло.url", " — папка программы.lnk", " — инструкция.lnk"}) {
        out.push_back(folder + "\\" + title + name);
      }
    }
    return out;
  }

  // A file put in place by the test or a program, as written now.
  void put(const std::string& path, const std::string& bytes) {
    files[path] = bytes;
    times[path] = ++clock;
  }
  // Called while a program "runs", e.g. to look at a script file it was given.
  std::function<void(const Run&)> onRun;

  // By name, how many lock() calls still find the lock held by another
  // installer (a negative count: every one); and whether the system has no
  // locks at all.
  std::map<std::string, int> lockBusy;
  bool lockFails = false;

  os::Lock lock(const std::string& name, unsigned waitMs) override {
    ops.push_back("lock " + name + " " + std::to_string(waitMs));
    if (lockFails) return os::Lock::failed;
    int& busy = lockBusy[name];
    if (busy != 0) {
      if (busy > 0) busy--;
      return os::Lock::busy;
    }
    return os::Lock::taken;
  }

  void unlock(const std::string& name) override { ops.push_back("unlock " + name); }

  std::string env(const std::string& name) override {
    const auto it = envs.find(name);
    return it == envs.end() ? std::string() : it->second;
  }

  std::string tempDir() override { return temp; }

  std::string shellFolder(os::Shell which) override {
    return which == os::Shell::desktop ? desktop : programs;
  }

  bool fileTime(const std::string& path, std::uint64_t* written) override {
    if (files.count(path) == 0) return false;
    *written = times[path];
    return true;
  }

  os::Error checkPath(const std::string& path, bool folder) override {
    ops.push_back("check " + path);
    return refused(folder ? "mkdir" : "open", path, folder);
  }

  os::Error makeDirs(const std::string& path) override {
    ops.push_back("mkdir " + path);
    const os::Error err = failing("mkdir", path, true, failMakeDirs);
    if (!err.empty()) return err;
    madeDirs.push_back(path);
    return os::Error();
  }

  os::Error writeFile(const std::string& path, const std::string& bytes) override {
    ops.push_back("write " + path);
    const os::Error err = failing("open", path, false, failWrite);
    if (!err.empty()) return err;
    const auto midway = failWriteMidway.find(path);
    if (midway != failWriteMidway.end() && midway->second.after-- <= 0) {
      put(path, bytes.substr(0, midway->second.kept));
      return midway->second.err;
    }
    put(path, bytes);
    written.push_back(path);
    return os::Error();
  }

  os::Error moveFile(const std::string& from, const std::string& to) override {
    ops.push_back("move " + from + " " + to);
    os::Error err = refused("rename", from, false);
    if (err.empty()) err = failing("rename " + from, to, false, failMove);
    if (!err.empty()) return err;
    const auto f = files.find(from);
    if (f == files.end()) return "rename " + from + " " + to + ": The system cannot find the file specified.";
    files[to] = f->second;
    times[to] = times[from];  // a move keeps the last write
    files.erase(from);
    times.erase(from);
    return os::Error();
  }

  os::Error tryReplace(const std::string& path) override {
    ops.push_back("probe " + path);
    return failing("open", path, false, failReplace);
  }

  os::Error removeFile(const std::string& path) override {
    ops.push_back("remove " + path);
    const os::Error err = failing("remove", path, false, failRemove);
    if (!err.empty()) return err;
    if (files.erase(path) == 0) return "remove " + path + ": The system cannot find the file specified.";
    times.erase(path);
    removed.push_back(path);
    return os::Error();
  }

  // As Windows resolves a path when no drive but cwd's has a current folder:
  // a relative path from cwd, "\x" on cwd's drive, "D:x" from cwd when D is
  // cwd's drive and from "D:\" otherwise. Dots and spaces stay as they are.
  std::string fullPath(const std::string& path) override {
    const auto isSep = [&](size_t i) { return i < path.size() && (path[i] == '\\' || path[i] == '/'); };
    const bool drive = path.size() >= 2 && path[1] == ':';
    if (drive && isSep(2)) return paths::clean(path);
    if (drive) {
      const bool here = (path[0] | 0x20) == (cwd[0] | 0x20);
      return paths::join({here ? cwd : path.substr(0, 2) + "\\", path.substr(2)});
    }
    if (isSep(0) && isSep(1)) return paths::clean(path);  // a share
    if (isSep(0)) return paths::join({cwd.substr(0, 2), path});
    return paths::join({cwd, path});
  }

  os::Error runWait(const std::string& program, const std::vector<std::string>& args,
                    int* exitCode) override {
    ops.push_back("run " + program);
    const auto it = failRun.find(program);
    if (it != failRun.end()) return it->second;
    Run r;
    r.program = program;
    r.args = args;
    runs.push_back(r);
    const auto made = makes.find(program);
    if (made != makes.end()) {
      for (const std::string& f : made->second) put(f, "made by " + program);
    }
    if (onRun) onRun(r);
    const auto code = exitCodes.find(program);
    *exitCode = code == exitCodes.end() ? 0 : code->second;
    return os::Error();
  }

  os::Error startDetached(const std::string& program, const std::vector<os::Arg>& args,
                          const std::string& cwd) override {
    ops.push_back("start " + program);
    const auto it = failRun.find(program);
    if (it != failRun.end()) return it->second;
    Run r;
    r.program = program;
    for (const os::Arg& a : args) {
      r.args.push_back(a.text);
      r.quoted.push_back(a.quoted);
    }
    r.cwd = cwd;
    r.detached = true;
    runs.push_back(r);
    if (onRun) onRun(r);
    return os::Error();
  }

 private:
  os::Error refused(const std::string& op, const std::string& path, bool folder) {
    switch (paths::limit(fullPath(path), folder)) {
      case paths::Limit::nul:
        return op + " " + path + ": The filename, directory name, or volume label syntax is incorrect.";
      case paths::Limit::tooLong:
        return op + " " + path + ": The filename or extension is too long.";
      case paths::Limit::fits:
        break;
    }
    return os::Error();
  }

  // The refusal of `path` by its name, else the error chosen for it, else none.
  os::Error failing(const std::string& op, const std::string& path, bool folder,
                    const std::map<std::string, os::Error>& chosen) {
    const os::Error err = refused(op, path, folder);
    if (!err.empty()) return err;
    const auto it = chosen.find(path);
    return it == chosen.end() ? os::Error() : it->second;
  }
};

}  // namespace fake
