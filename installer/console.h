// The console as the dialogue sees it: bytes out, bytes in, the code pages.
// console-win32.cpp holds the real one; host tests use a fake (tests/fake_console.h).
#pragma once

#include <cstddef>
#include <string>

namespace con {

class Console {
 public:
  virtual ~Console() = default;
  // Writes UTF-8 text to standard output.
  virtual void write(const std::string& text) = 0;
  // Reads up to `size` bytes of standard input into buf; 0 at its end and on
  // any read error. Typed console input arrives as UTF-8; redirected input
  // arrives as the bytes that stand in the file or pipe.
  virtual size_t read(char* buf, size_t size) = 0;
  // Switches the console's output and input code pages to UTF-8.
  virtual void useUtf8() = 0;
};

// The console of this process.
Console& real();

// The one buffered reader over standard input: lines typed ahead stay in its
// buffer for the questions that follow.
class LineReader {
 public:
  static constexpr size_t kBufferSize = 4096;
  explicit LineReader(Console& console) : console_(console) {}
  // One line up to and including its LF, or up to the end of input.
  std::string readLine();

 private:
  Console& console_;
  char buf_[kBufferSize];
  size_t pos_ = 0;
  size_t len_ = 0;
};

}  // namespace con
