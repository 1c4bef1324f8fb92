/*
 * Serves the console through plain read and write calls on descriptors 0 and 1.
 */
#include <unistd.h>

#include "console.h"

namespace con {
namespace {

class PosixConsole : public Console {
 public:
  void write(const std::string& text) override {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
      // write may take only part of the bytes, so the loop goes on from there; an error drops the
      // rest.
      const ssize_t n = ::write(1, p, left);
      if (n <= 0) return;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }

  size_t read(char* buf, size_t size) override {
    const ssize_t n = ::read(0, buf, size);
    return n > 0 ? static_cast<size_t>(n) : 0;
  }

  // Terminals here speak UTF-8 already.
  void useUtf8() override {}
};

}  // namespace

Console& real() {
  static PosixConsole console;
  return console;
}

}  // namespace con
