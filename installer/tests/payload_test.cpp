#include <gtest/gtest.h>

#include <functional>
#include <map>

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

const std::string kTemp = kDir + "\\~veltor.tmp";

TEST(WriteFiles, WalksInByteOrderDepthFirstAndWritesBytes) {
  fake::System sys;
  EXPECT_EQ(payload::writeFiles(sys, kDir, kTree), "");
  // Each file goes under the temporary name first and is then moved into place.
  const auto file = [&](const std::string& folder, const std::string& name) {
    const std::string temp = folder + "\\~veltor.tmp";
    return std::vector<std::string>{"mkdir " + folder, "write " + temp,
                                    "move " + temp + " " + folder + "\\" + name};
  };
  const std::vector<std::vector<std::string>> parts = {
      file(kDir, "A.txt"), file(kDir, "a.txt"), file(kDir, "b.txt"),
      {"mkdir " + kDir + "\\empty", "mkdir " + kDir + "\\sub"}, file(kDir + "\\sub", "z.bin")};
  std::vector<std::string> want;
  for (const auto& part : parts) want.insert(want.end(), part.begin(), part.end());
  EXPECT_EQ(sys.ops, want);
  EXPECT_EQ(sys.files[kDir + "\\A.txt"], "A");
  EXPECT_EQ(sys.files[kDir + "\\a.txt"], "a\n");
  EXPECT_EQ(sys.files[kDir + "\\sub\\z.bin"], std::string("\x00\xFF\r\n\x1A", 5));
  EXPECT_EQ(sys.files.size(), 4u);  // nothing from above the root, no temporary file
}

TEST(WriteFiles, FirstFailureEndsTheWalkUnchanged) {
  const std::string denied = "rename " + kTemp + " " + kDir + "\\a.txt: Access is denied.";
  fake::System sys;
  sys.failMove[kDir + "\\a.txt"] = denied;
  EXPECT_EQ(payload::writeFiles(sys, kDir, kTree), denied);
  EXPECT_EQ(sys.files.count(kDir + "\\A.txt"), 1u);
  EXPECT_EQ(sys.ops.back(), "remove " + kTemp);
  EXPECT_EQ(sys.files.size(), 1u);

  fake::System sys2;
  sys2.failMakeDirs[kDir + "\\sub"] = "mkdir " + kDir + "\\sub: Access is denied.";
  EXPECT_EQ(payload::writeFiles(sys2, kDir, kTree), "mkdir " + kDir + "\\sub: Access is denied.");
  EXPECT_EQ(sys2.written.size(), 3u);
  EXPECT_EQ(sys2.files.count(kDir + "\\sub\\z.bin"), 0u);
}

// Installing over an older tree on a disk that fills up, or where a file
// cannot be replaced: the files after the failure and the failing one keep
// their old bytes whole, and no part of a new file is left behind.
TEST(WriteFiles, AFailedFileLeavesTheOldOneWholeAndNoPartialFile) {
  const std::string full = "write " + kTemp + ": There is not enough space on the disk.";
  const std::string denied = "open " + kTemp + ": Access is denied.";
  const std::string inUse = "rename " + kTemp + " " + kDir + "\\a.txt: The process cannot access the file.";
  const struct {
    const char* name;
    std::function<void(fake::System&)> fail;  // makes the second file (a.txt) fail
    os::Error want;
  } cases[] = {
      {"the write stops midway", [&](fake::System& s) { s.failWriteMidway[kTemp] = {1, full, 1}; }, full},
      {"the temporary file cannot be opened",
       [&](fake::System& s) { s.failWriteMidway[kTemp] = {0, denied, 1}; }, denied},
      {"the old file cannot be replaced", [&](fake::System& s) { s.failMove[kDir + "\\a.txt"] = inUse; }, inUse},
  };
  const std::map<std::string, std::string> old = {
      {kDir + "\\A.txt", "old A"}, {kDir + "\\a.txt", "old a, complete"},
      {kDir + "\\b.txt", "old b"}, {kDir + "\\sub\\z.bin", "old z"}};
  for (const auto& c : cases) {
    for (const bool update : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (update ? ", over an older tree" : ", fresh"));
      fake::System sys;
      if (update) sys.files = old;
      c.fail(sys);
      EXPECT_EQ(payload::writeFiles(sys, kDir, kTree), c.want);
      EXPECT_EQ(sys.files[kDir + "\\A.txt"], "A");  // written before the failure
      EXPECT_EQ(sys.files.count(kTemp), 0u);
      for (const char* name : {"\\a.txt", "\\b.txt", "\\sub\\z.bin"}) {
        if (update) {
          EXPECT_EQ(sys.files[kDir + name], old.at(kDir + name)) << name;
        } else {
          EXPECT_EQ(sys.files.count(kDir + name), 0u) << name;
        }
      }
    }
  }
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
