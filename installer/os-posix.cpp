// The system of a host build: enough to run the installer's logic on Linux.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os.h"

namespace os {
namespace {

Error failure(const std::string& op, const std::string& path, int err) {
  return op + " " + path + ": " + strerror(err);
}

// Runs program with args; returns the child's pid or -1 with *err set.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, const char* cwd,
            bool nullInput, Error* err) {
  // execvp takes a null-ended array of char*. The pointers borrow the strings of program and args,
  // which outlive their use here.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipefd[2];
  // The pipe tells the parent whether the program started. A successful exec closes the child's
  // write end through O_CLOEXEC, so the parent reads end of file; a child that fails sends its
  // errno instead.
  if (pipe2(pipefd, O_CLOEXEC) != 0) {
    *err = failure("exec", program, errno);
    return -1;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    *err = failure("exec", program, errno);
    return -1;
  }
  if (pid == 0) {
    if (nullInput) {
      const int fd = open("/dev/null", O_RDONLY);
      if (fd >= 0) dup2(fd, 0);
    }
    if (cwd && chdir(cwd) != 0) {
      const int e = errno;
      (void)!::write(pipefd[1], &e, sizeof e);
      // _exit skips the exit handlers and the stdio buffers that the child copied from the parent.
      _exit(127);
    }
    execvp(program.c_str(), argv.data());
    const int e = errno;
    (void)!::write(pipefd[1], &e, sizeof e);
    _exit(127);
  }
  // The parent's own write end has to go first, or the read below would wait forever after a
  // successful exec.
  close(pipefd[1]);
  int e = 0;
  const bool failed = ::read(pipefd[0], &e, sizeof e) == sizeof e;
  close(pipefd[0]);
  if (failed) {
    // Reaps the failed child, which would otherwise stay a zombie.
    waitpid(pid, nullptr, 0);
    *err = e == ENOENT ? "exec: \"" + program + "\": executable file not found in $PATH"
                       : failure("exec", program, e);
    return -1;
  }
  return pid;
}

class PosixSystem : public System {
 public:
  std::string env(const std::string& name) override {
    const char* v = getenv(name.c_str());
    return v ? v : "";
  }

  std::string tempDir() override {
    const std::string t = env("TMPDIR");
    return t.empty() ? "/tmp" : t;
  }

  Error makeDirs(const std::string& path) override {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
      return S_ISDIR(st.st_mode) ? Error() : failure("mkdir", path, ENOTDIR);
    }
    // Finds the separator before the last name, passing over trailing ones: "/a/b/" gives the
    // parent "/a". At the root, or for a single relative name, there is no parent to make.
    const size_t slash = path.find_last_of('/', path.find_last_not_of('/'));
    if (slash != std::string::npos && slash > 0) {
      const Error e = makeDirs(path.substr(0, slash));
      if (!e.empty()) return e;
    }
    // EEXIST is accepted because something else may have made the folder since the stat above.
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return failure("mkdir", path, errno);
    return Error();
  }

  Error writeFile(const std::string& path, const std::string& bytes) override {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failure("open", path, errno);
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        // Kept before close, which may change errno.
        const int e = errno;
        close(fd);
        return failure("write", path, e);
      }
      done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close.
    if (close(fd) != 0) return failure("close", path, errno);
    return Error();
  }

  Error removeFile(const std::string& path) override {
    if (unlink(path.c_str()) != 0) return failure("remove", path, errno);
    return Error();
  }

  Error runWait(const std::string& program, const std::vector<std::string>& args,
                int* exitCode) override {
    Error err;
    const pid_t pid = spawn(program, args, nullptr, true, &err);
    if (pid < 0) return err;
    // An ended child gives its own exit code; one killed by a signal gives 128 plus the signal's
    // number, as in a shell, so signal 9 gives 137.
    int status = 0;
    waitpid(pid, &status, 0);
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return Error();
  }

  std::string fullPath(const std::string& path) override {
    if (!path.empty() && path[0] == '/') return path;
    // With a null buffer getcwd allocates the result itself, hence the free. If it fails, the path
    // comes back unchanged.
    char* cwd = getcwd(nullptr, 0);
    const std::string full = cwd ? std::string(cwd) + "/" + path : path;
    free(cwd);
    return full;
  }

  Error startDetached(const std::string& program, const std::vector<Arg>& args,
                      const std::string& cwd) override {
    std::vector<std::string> plain;
    // The quoted flag is dropped: execvp hands the arguments over as an array, so there is no
    // command line to quote.
    for (const Arg& a : args) plain.push_back(a.text);
    Error err;
    spawn(program, plain, cwd.c_str(), false, &err);
    return err;
  }
};

}  // namespace

System& real() {
  static PosixSystem sys;
  return sys;
}

}  // namespace os
