// The few operating-system operations the installer needs. The run and its
// routines reach the system only through this interface, so host tests can
// drive them with an in-memory fake (tests/fake_os.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace os {

// An operation's error as the text the user sees: the operation, the path and
// the system's message. Empty means success.
using Error = std::string;

// One argument of a started program. `quoted` encloses it in double quotes on
// the command line even when the usual rules would not: the command processor
// takes & | < > ^ outside quotes as its own syntax.
// Implicit, so that plain strings serve as arguments.
struct Arg {
  Arg(const char* t) : text(t) {}
  Arg(std::string t, bool q = false) : text(std::move(t)), quoted(q) {}
  std::string text;
  bool quoted = false;
};

// Folders of the user's shell.
enum class Shell { desktop, programs };  // programs: the Start menu's

// What taking a lock came to: taken (held now), busy (another process holds
// it still), or failed (the system gave none, and nothing is held).
enum class Lock { taken, busy, failed };

class System {
 public:
  virtual ~System() = default;

  // Takes the lock `name` (Latin letters, digits and "-"), one for the user's
  // session, waiting up to `waitMs` milliseconds while another process holds
  // it. It is held until unlock(name) or the end of the process, however the
  // process ends.
  virtual Lock lock(const std::string& name, unsigned waitMs) = 0;
  virtual void unlock(const std::string& name) = 0;

  // Value of an environment variable; empty when unset.
  virtual std::string env(const std::string& name) = 0;
  // The user's temporary folder as the system reports it.
  virtual std::string tempDir() = 0;
  // The user's desktop folder or the Start menu's programs folder, as the
  // shell reports it to every program (Windows PowerShell's
  // [Environment]::GetFolderPath too); "" when it reports none.
  virtual std::string shellFolder(Shell which) = 0;
  // Whether there is a file `path`, and then the time of its last write in
  // *written (the system's file time); two writes give two times.
  virtual bool fileTime(const std::string& path, std::uint64_t* written) = 0;
  // The error that creating the folder (`folder`) or writing the file `path`
  // would meet for its name alone (paths::limit of its full form): checked
  // ahead, so that a run can refuse before it writes anything. The operations
  // below refuse such a path the same way.
  virtual Error checkPath(const std::string& path, bool folder) = 0;
  // Creates a folder with every missing parent; an existing folder is no error.
  virtual Error makeDirs(const std::string& path) = 0;
  // Writes a whole file: created when missing, emptied when present. It
  // returns once the bytes are on the disk, not only in the system's cache.
  virtual Error writeFile(const std::string& path, const std::string& bytes) = 0;
  virtual Error removeFile(const std::string& path) = 0;
  // Moves the file `from` to `to` in one step, replacing a file there: a
  // reader sees the old file or the new one, never a part of either. It
  // returns once the move is on the disk, so that a file written by
  // writeFile and moved is whole, old or new, after a power cut too.
  virtual Error moveFile(const std::string& from, const std::string& to) = 0;
  // Opens the file `path`, if there is one, as moving a file over it would
  // (for deleting, sharing all) and closes it again, changing nothing: the
  // error that the move would meet because the file is read-only, held open
  // by a program that does not share it, or a folder. No file there is no
  // error.
  virtual Error tryReplace(const std::string& path) = 0;
  // The full form of `path`: a relative one taken from the current folder, a
  // drive-relative one ("D:x") from that drive's current folder.
  virtual std::string fullPath(const std::string& path) = 0;
  // Starts `program` found through the search path with `args`, standard input
  // empty, output and error shared with ours, and waits for it. On success the
  // error is empty and *exitCode holds the program's exit code.
  virtual Error runWait(const std::string& program, const std::vector<std::string>& args,
                        int* exitCode) = 0;
  // Starts `program` found through the search path with `args` in the folder
  // `cwd` and does not wait for it.
  virtual Error startDetached(const std::string& program, const std::vector<Arg>& args,
                              const std::string& cwd) = 0;
};

// The real system (os-win32.cpp); host tests use tests/fake_os.h instead.
System& real();

}  // namespace os
