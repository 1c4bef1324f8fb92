#include <gtest/gtest.h>

#include "fake_os.h"
#include "payload.h"

namespace {

const unsigned char kA[] = {'A'};
const unsigned char kLower[] = {'a', '\n'};
const unsigned char kB[] = {'b', 'b'};
const unsigned char kBin[] = {0x00, 0xFF, 0x0D, 0x0A, 0x1A};

// Out of order on purpose; "assets/other.txt" stands above the root.
const payload::Entry kEntries[] = {
    {"assets/app/sub/z.bin", false, kBin, sizeof kBin},
    {"assets/app/b.txt", false, kB, sizeof kB},
    {"assets", true, nullptr, 0},
    {"assets/app/sub", true, nullptr, 0},
    {"assets/other.txt", false, kA, sizeof kA},
    {"assets/app/a.txt", false, kLower, sizeof kLower},
    {"assets/app/empty", true, nullptr, 0},
    {"assets/app", true, nullptr, 0},
    {"assets/app/A.txt", false, kA, sizeof kA},
};
const payload::Tree kTree{kEntries, sizeof kEntries / sizeof kEntries[0]};
const std::string kDir = "D:\\Sorevnovaniya\\Veltor-dzyudo";

TEST(WriteFiles, WalksInByteOrderDepthFirstAndWritesBytes) {
  fake::System sys;
  EXPECT_EQ(payload::writeFiles(sys, kDir, kTree), "");
  const std::vector<std::string> want = {
      "mkdir " + kDir,          "write " + kDir + "\\A.txt",      "mkdir " + kDir,
      "write " + kDir + "\\a.txt", "mkdir " + kDir,                 "write " + kDir + "\\b.txt",
      "mkdir " + kDir + "\\empty", "mkdir " + kDir + "\\sub",       "mkdir " + kDir + "\\sub",
      "write " + kDir + "\\sub\\z.bin",
  };
  EXPECT_EQ(sys.ops, want);
  EXPECT_EQ(sys.files[kDir + "\\A.txt"], "A");
  EXPECT_EQ(sys.files[kDir + "\\a.txt"], "a\n");
  EXPECT_EQ(sys.files[kDir + "\\sub\\z.bin"], std::string("\x00\xFF\r\n\x1A", 5));
  EXPECT_EQ(sys.files.size(), 4u);  // nothing from above the root
}

TEST(WriteFiles, FirstFailureEndsTheWalkUnchanged) {
  const std::string denied = "open " + kDir + "\\a.txt: Access is denied.";
  fake::System sys;
  sys.failWrite[kDir + "\\a.txt"] = denied;
  EXPECT_EQ(payload::writeFiles(sys, kDir, kTree), denied);
  EXPECT_EQ(sys.written, std::vector<std::string>{kDir + "\\A.txt"});
  EXPECT_EQ(sys.ops.back(), "write " + kDir + "\\a.txt");

  fake::System sys2;
  sys2.failMakeDirs[kDir + "\\sub"] = "mkdir " + kDir + "\\sub: Access is denied.";
  EXPECT_EQ(payload::writeFiles(sys2, kDir, kTree), "mkdir " + kDir + "\\sub: Access is denied.");
  EXPECT_EQ(sys2.written.size(), 3u);
  EXPECT_EQ(sys2.files.count(kDir + "\\sub\\z.bin"), 0u);
}

TEST(WriteFiles, DriveRelativeFolderAndMissingRoot) {
  fake::System sys;
  EXPECT_EQ(payload::writeFiles(sys, "D:Veltor-dzyudo", kTree), "");
  EXPECT_EQ(sys.files.count("D:Veltor-dzyudo\\sub\\z.bin"), 1u);
  EXPECT_EQ(sys.madeDirs.front(), "D:Veltor-dzyudo");

  const payload::Tree noRoot{kEntries, 3};  // the walk cannot read "assets/app"
  fake::System sys2;
  EXPECT_NE(payload::writeFiles(sys2, kDir, noRoot), "");
  EXPECT_TRUE(sys2.ops.empty());
}

}  // namespace
