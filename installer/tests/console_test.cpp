/*
 * Checks that con::LineReader returns the same lines however the input is split, keeps line ends,
 * and gives an empty string once input is exhausted.
 */
#include <gtest/gtest.h>

#include "console.h"
#include "fake_console.h"

namespace {

TEST(LineReader, LinesAcrossReadsAndAtTheEnd) {
  const std::string longLine(5000, 'x');
  for (size_t piece : {size_t(1), size_t(3), size_t(4096)}) {
    SCOPED_TRACE(piece);
    fake::Console c("2\r\n" + longLine + "\n\nend", piece);
    con::LineReader r(c);
    EXPECT_EQ(r.readLine(), "2\r\n");
    EXPECT_EQ(r.readLine(), longLine + "\n");
    EXPECT_EQ(r.readLine(), "\n");
    EXPECT_EQ(r.readLine(), "end");
    EXPECT_EQ(r.readLine(), "");
    EXPECT_EQ(r.readLine(), "");
  }
}

TEST(LineReader, ReadsAtMostItsBufferAndKeepsTheRest) {
  const std::string input = std::string(5000, 'a') + "\nb\n";
  fake::Console c(input, 100000);
  con::LineReader r(c);
  // Of 5003 bytes the second read brings 907: the last 904 letters, their newline, and the whole
  // next line.
  EXPECT_EQ(r.readLine().size(), 5001u);
  EXPECT_EQ(c.reads, 2);  // 4096 bytes, then the rest
  EXPECT_EQ(r.readLine(), "b\n");
  EXPECT_EQ(c.reads, 2);  // served from the buffer
}

}  // namespace
