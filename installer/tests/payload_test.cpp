/*
 * Runs payload::check and payload::writeFiles against fake::System and compares its log of
 * operations, its file map and the returned error with exact expectations. A small hand-made tree
 * serves the tests, except the one on path lengths, which builds its tree from
 * payload::fileNames(). writeFiles first puts the whole tree into numbered temporary files and
 * then moves them into place, while check only looks at names and tries the files to be replaced.
 * An empty error string means success, so failures are injected as texts that must come back
 * unchanged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fake_os.h"
#include "payload.h"

namespace {

// Sizes come from sizeof, so a NUL inside the data does not cut it short. kBin holds NUL, CR LF
// and 0x1A, bytes that text-mode or C-string handling would alter or stop at.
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
// The order of kEntries matters to the last test, which takes only the first three entries and so
// leaves out "assets/app" itself.
const payload::Tree kTree{kEntries, sizeof kEntries / sizeof kEntries[0]};
const std::string kDir = "D:\\Sorevnovaniya\\Veltor-dzyudo";

// The temporary name of the n-th file of the walk (from 1) in `folder`.
std::string temp(const std::string& folder, int n) {
  // The number runs through the whole walk and does not restart in a subfolder: z.bin, the only
  // file in sub, is number 4.
  return folder + "\\~veltor" + std::to_string(n) + ".tmp";
}

// Matches the kind together with the space after it, so a longer word that merely begins with it
// is not taken. The order of the log is kept.
std::vector<std::string> opsOf(const fake::System& sys, const std::string& kind) {
  std::vector<std::string> out;
  for (const std::string& op : sys.ops) {
    if (op.compare(0, kind.size() + 1, kind + " ") == 0) out.push_back(op);
  }
  return out;
}

TEST(WriteFiles, WritesEveryTemporaryInWalkOrderThenMovesThemAll) {
  fake::System sys;
  EXPECT_EQ(payload::writeFiles(sys, kDir, kTree), "");
  const std::string sub = kDir + "\\sub";
  // The walk goes by byte order, capitals first: A.txt, a.txt, b.txt, empty, sub. A mkdir of the
  // parent stands before each write, and the first move comes only after the fourth temporary is
  // written.
  const std::vector<std::string> want = {
      "mkdir " + kDir, "write " + temp(kDir, 1), "mkdir " + kDir, "write " + temp(kDir, 2),
      "mkdir " + kDir, "write " + temp(kDir, 3), "mkdir " + kDir + "\\empty", "mkdir " + sub,
      "mkdir " + sub, "write " + temp(sub, 4),
      "move " + temp(kDir, 1) + " " + kDir + "\\A.txt", "move " + temp(kDir, 2) + " " + kDir + "\\a.txt",
      "move " + temp(kDir, 3) + " " + kDir + "\\b.txt", "move " + temp(sub, 4) + " " + sub + "\\z.bin"};
  EXPECT_EQ(sys.ops, want);
  EXPECT_EQ(sys.files[kDir + "\\A.txt"], "A");
  EXPECT_EQ(sys.files[kDir + "\\a.txt"], "a\n");
  // The length 5 is needed: the literal begins with NUL and would otherwise give an empty string.
  EXPECT_EQ(sys.files[kDir + "\\sub\\z.bin"], std::string("\x00\xFF\r\n\x1A", 5));
  EXPECT_EQ(sys.files.size(), 4u);  // nothing from above the root, no temporary file
}

// Installing over an older tree, or into an empty folder, where a file cannot
// be written: every old file stays whole, no new one is in place and no
// temporary is left, whichever file fails.
TEST(WriteFiles, AFailedWriteLeavesEveryOldFileWholeAndNoTemporary) {
  // By walk number, 2 is a.txt and 4 is sub\z.bin. The first case therefore fails with one
  // temporary complete, the other two with three, and all of these have to be cleaned up.
  const std::string full = "write " + temp(kDir, 2) + ": There is not enough space on the disk.";
  const std::string denied = "open " + temp(kDir + "\\sub", 4) + ": Access is denied.";
  const std::string subDenied = "mkdir " + kDir + "\\sub: Access is denied.";
  const struct {
    const char* name;
    std::function<void(fake::System&)> fail;
    os::Error want;
  } cases[] = {
      {"the second file's write stops midway",
       [&](fake::System& s) { s.failWriteMidway[temp(kDir, 2)] = {1, full}; }, full},
      {"the last temporary cannot be opened",
       [&](fake::System& s) { s.failWrite[temp(kDir + "\\sub", 4)] = denied; }, denied},
      {"a folder of the tree cannot be made",
       [&](fake::System& s) { s.failMakeDirs[kDir + "\\sub"] = subDenied; }, subDenied},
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
      // Comparing the whole map catches a changed old file, a new file and a leftover temporary
      // alike. Folders already made are not part of it.
      EXPECT_EQ(sys.files, (update ? old : std::map<std::string, std::string>()));
      EXPECT_TRUE(opsOf(sys, "move").empty());
    }
  }
}

// Only a program that takes hold of a file after check() can stop a move:
// the files moved before it are new, the rest old, each whole.
TEST(WriteFiles, AMoveRefusedAfterTheCheckLeavesEachFileWhole) {
  const std::string inUse = "rename " + temp(kDir, 2) + " " + kDir + "\\a.txt: The process cannot access the file.";
  fake::System sys;
  sys.files = {{kDir + "\\a.txt", "old a"}, {kDir + "\\b.txt", "old b"}};
  sys.failMove[kDir + "\\a.txt"] = inUse;
  EXPECT_EQ(payload::writeFiles(sys, kDir, kTree), inUse);
  EXPECT_EQ(sys.files, (std::map<std::string, std::string>{
                           {kDir + "\\A.txt", "A"}, {kDir + "\\a.txt", "old a"}, {kDir + "\\b.txt", "old b"}}));
  // Temporary 1 is missing here because its move to A.txt used it up. The refused one and the two
  // not yet tried are removed.
  EXPECT_EQ(opsOf(sys, "remove"), (std::vector<std::string>{"remove " + temp(kDir, 2), "remove " + temp(kDir, 3),
                                                            "remove " + temp(kDir + "\\sub", 4)}));
}

// All names are checked before the first probe, each file's final name ahead of its temporary one.
// The caller's extra path, udalit.bat, has its name checked after the payload's but is not probed.
TEST(Check, NamesEveryPathThenTriesEveryFileItReplaces) {
  fake::System sys;
  const std::string sub = kDir + "\\sub";
  EXPECT_EQ(payload::check(sys, kDir, kTree, {kDir + "\\udalit.bat"}), "");
  const std::vector<std::string> want = {
      "check " + kDir, "check " + kDir + "\\A.txt", "check " + temp(kDir, 1),
      "check " + kDir + "\\a.txt", "check " + temp(kDir, 2), "check " + kDir + "\\b.txt",
      "check " + temp(kDir, 3), "check " + kDir + "\\empty", "check " + sub,
      "check " + sub + "\\z.bin", "check " + temp(sub, 4), "check " + kDir + "\\udalit.bat",
      "probe " + kDir + "\\A.txt", "probe " + kDir + "\\a.txt", "probe " + kDir + "\\b.txt",
      "probe " + sub + "\\z.bin"};
  EXPECT_EQ(sys.ops, want);
}

// A tree named as this build's payload, in folders of growing length: the
// first path past Windows' limits is named, and nothing is touched.
TEST(Check, ThePathPastTheLimitIsNamedBeforeAnythingIsWritten) {
  const unsigned char x[] = {'x'};
  std::vector<std::string> files;
  for (const std::string& f : payload::fileNames()) files.push_back("assets/app/" + f);
  std::vector<payload::Entry> entries = {{"assets/app", true, nullptr, 0}};
  // The entries keep pointers into the strings of `files`, so that vector must be complete before
  // this loop and stay unchanged while `tree` is in use.
  for (const std::string& f : files) entries.push_back({f.c_str(), false, x, 1});
  const payload::Tree tree{entries.data(), entries.size()};
  const auto folder = [](size_t length) { return "D:\\" + std::string(length - 3, 'k'); };
  const std::string tooLong = ": The filename or extension is too long.";
  const struct {
    // A file path is the folder, a backslash and the name, and may have 259 units. At 236 the
    // 23-letter icon name gives 236 + 1 + 23 = 260; at 241 the 18-letter page name gives 260 too
    // and comes earlier in the walk. At 247 the folder itself still fits, but the 12-letter
    // temporary name makes 260.
    size_t length;  // of the install folder
    std::string named;  // "" when everything fits
  } cases[] = {
      {235, ""},  // the page path 254, the longest icon's 259
      {236, "open " + folder(236) + "\\znachok-instrukciya.ico"},  // the page path 255
      {240, "open " + folder(240) + "\\znachok-instrukciya.ico"},  // the page path 259
      {241, "open " + folder(241) + "\\veltor-dzyudo.html"},
      {247, "open " + folder(247) + "\\~veltor1.tmp"},
      {248, "mkdir " + folder(248)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    fake::System sys;
    const std::string dir = folder(c.length);
    ASSERT_EQ(dir.size(), c.length);
    EXPECT_EQ(payload::check(sys, dir, tree), c.named.empty() ? "" : c.named + tooLong);
    EXPECT_TRUE(opsOf(sys, "write").empty() && opsOf(sys, "mkdir").empty());
  }
  // The caller's file is checked with the payload's.
  fake::System sys;
  // At 235 the whole payload fits, so the error can only come from the extra file: 235 + 1 + 34 =
  // 270. A name that fails also keeps the probes from starting.
  EXPECT_EQ(payload::check(sys, folder(235), tree, {folder(235) + "\\" + std::string(30, 'u') + ".bat"}),
            "open " + folder(235) + "\\" + std::string(30, 'u') + ".bat" + tooLong);
  EXPECT_TRUE(opsOf(sys, "probe").empty());
}

TEST(Check, AFileThatCannotBeReplacedIsFoundBeforeAnythingIsWritten) {
  const std::string held = "open " + kDir + "\\b.txt: The process cannot access the file because it is being used by another process.";
  fake::System sys;
  sys.failReplace[kDir + "\\b.txt"] = held;
  EXPECT_EQ(payload::check(sys, kDir, kTree), held);
  // Probing stops at the first refusal, so sub\z.bin, next in the walk, is not tried.
  EXPECT_EQ(sys.ops.back(), "probe " + kDir + "\\b.txt");
  EXPECT_TRUE(sys.files.empty());

  fake::System nul;
  const std::string dir = std::string("D:\\Zal\0Kubok", 12);
  EXPECT_EQ(payload::check(nul, dir, kTree),
            "mkdir " + dir + ": The filename, directory name, or volume label syntax is incorrect.");
  // The folder's own name is refused first, so no path below it is looked at.
  EXPECT_EQ(nul.ops.size(), 1u);
}

TEST(WriteFiles, DriveRelativeFolderAndMissingRoot) {
  fake::System sys;
  EXPECT_EQ(payload::writeFiles(sys, "D:Veltor-dzyudo", kTree), "");
  // No backslash may appear after "D:", since "D:\Veltor-dzyudo" would be a folder at the drive's
  // root instead of one relative to its current folder.
  EXPECT_EQ(sys.files.count("D:Veltor-dzyudo\\sub\\z.bin"), 1u);
  EXPECT_EQ(sys.madeDirs.front(), "D:Veltor-dzyudo");

  const payload::Tree noRoot{kEntries, 3};  // the walk cannot read "assets/app"
  fake::System sys2;
  // Two files below "assets/app" are among these three entries, yet without the entry for the
  // folder itself the walk fails, and does so before the first operation.
  EXPECT_NE(payload::writeFiles(sys2, kDir, noRoot), "");
  EXPECT_TRUE(sys2.ops.empty());
}

}  // namespace
