// A console for host tests: input from a string, handed out in pieces of at
// most `piece` bytes per read (a pipe gives all it has), and the output kept.
#pragma once

#include <algorithm>
#include <string>
#include <utility>

#include "console.h"

namespace fake {

class Console : public con::Console {
 public:
  explicit Console(std::string input = "", size_t piece = 4096) : input_(std::move(input)), piece_(piece) {}

  std::string out;
  int reads = 0;      // read calls, those at the end of input included
  bool utf8 = false;  // useUtf8 was called

  void write(const std::string& text) override { out += text; }

  size_t read(char* buf, size_t size) override {
    reads++;
    const size_t n = std::min({size, piece_, input_.size() - pos_});
    input_.copy(buf, n, pos_);
    pos_ += n;
    return n;
  }

  void useUtf8() override { utf8 = true; }

 private:
  std::string input_;
  size_t piece_;
  size_t pos_ = 0;
};

}  // namespace fake
