/*
 * Cuts the console's byte stream into lines, gathering a long line over several reads and leaving
 * the bytes after a line feed buffered for the next call.
 */
#include "console.h"

#include <cstring>

namespace con {

std::string LineReader::readLine() {
  std::string line;
  for (;;) {
    if (pos_ == len_) {
      pos_ = 0;
      len_ = console_.read(buf_, sizeof buf_);
      if (len_ == 0) return line;
    }
    const char* start = buf_ + pos_;
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', len_ - pos_));
    const size_t n = lf ? static_cast<size_t>(lf - start) + 1 : len_ - pos_;
    line.append(start, n);
    pos_ += n;
    if (lf) return line;
  }
}

}  // namespace con
