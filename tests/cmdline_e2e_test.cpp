// The built binary, run as a user would: whole output, exit status, files left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/texts.h"
#include "e2e_support.h"

namespace kez::test {
namespace {

class CmdlineE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two lines end differently, one in a line feed and one in carriage return and line feed.
    // The "2 words read" expected below holds only if both endings are accepted.
    dir.write("kez.lng", "\"hello\", \"neke\"\n\"friend\", \"zaka\"\r\n");
  }
  Result run(const std::vector<std::string>& args, const Stdin& in = {},
             const std::string& stdout_path = "") {
    return run_kez(dir.path(), args, in, stdout_path);
  }
  ScratchDir dir;
};

// The mode options act on the words after them: "friend" is looked up after -e, "zaka" after -g.
// "HELLO" is not found and comes back in brackets.
TEST_F(CmdlineE2eTest, TranslatesWordsAndEndsWithTheBanner) {
  Result r = run({"-e", "hello", "friend", "-g", "zaka", "HELLO"});
  EXPECT_EQ(r.out, kSep + "reading default dictionary, kez.lng\n2 words read\n" + kSep +
                       "neke zaka " + kSep + "friend [HELLO] " + kSep + banner_text());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"kez.lng"}) << "a run writes no files";
}

TEST_F(CmdlineE2eTest, BannerNamesProductVersionAndPage) {
  std::string banner = banner_text();
  EXPECT_NE(banner.find("kez " KEZ_TEST_VERSION), std::string::npos) << banner;
  EXPECT_NE(banner.find("the kez authors"), std::string::npos);
  EXPECT_NE(banner.find(KEZ_TEST_HOMEPAGE), std::string::npos);
}

TEST_F(CmdlineE2eTest, UnusableLanguageFileFails) {
  // The file inside is there only to make "adir" a directory, which then serves as the unusable
  // language file. The failed load also empties the table, so "hello" is no longer found.
  dir.write("adir/x", "");
  Result r = run({"-q", "-f", "adir", "hello"});
  EXPECT_EQ(r.out, kSep + "reading default dictionary, kez.lng\n2 words read\n" +
                       "\n--read 0 words from adir ----------\n[hello] " + kSep);
  EXPECT_EQ(r.status, 1);
}

TEST_F(CmdlineE2eTest, LanguageFilesPastTheCapacityAreReported) {
  std::string pairs;
  for (int i = 0; i < 8000; ++i)
    pairs += "\"e" + std::to_string(i) + "\", \"g" + std::to_string(i) + "\"\n";
  // The loop makes 8000 pairs, e0 to e7999, which is the capacity. This one more pair, e8000, sets
  // off the warning and is not stored, so looking it up gives "[e8000]".
  dir.write("kez.lng", pairs + "\"e8000\", \"g8000\"\n");
  // Also holds 8000 pairs, but what follows them is a blank line and a line without a pair.
  // Neither needs room, so no warning is expected for this file.
  dir.write("exact.lng", pairs + "\n\"no pair\"\n");
  const std::string full = "warning - dictionary is full (8000 words): the rest of ";
  const std::string head =
      kSep + "reading default dictionary, kez.lng\n8000 words read\n";
  Result r = run({"-q", "e7999", "-f", "exact.lng", "e1", "-f", "kez.lng", "e8000"});
  EXPECT_EQ(r.out, head + full + "kez.lng was not read\n" + "g7999 " +
                       "\n--read 8000 words from exact.lng ----------\ng1 " +
                       "\n--read 8000 words from kez.lng ----------\n" + full +
                       "kez.lng was not read\n[e8000] " + kSep);
  EXPECT_EQ(r.status, 1);

  // Exactly at capacity, without the extra pair: no warning, and status 0.
  dir.write("kez.lng", pairs);
  r = run({"-q", "e0"});
  EXPECT_EQ(r.out, head + "g0 " + kSep);
  EXPECT_EQ(r.status, 0);
}

TEST_F(CmdlineE2eTest, UnwritableStandardOutputFails) {
  // Every write to /dev/full fails for want of space, so the run must notice the failed output and
  // report it on standard error.
  Result r = run({"-e", "hello"}, {}, "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error - OUTPUT: standard output not written\n");
}

TEST_F(CmdlineE2eTest, StandardInputClosedOrDirectoryIsHarmless) {
  Stdin closed;
  closed.closed = true;
  Stdin directory;
  directory.from_path = dir.path();
  EXPECT_EQ(run({"-q", "hello"}, closed).status, 0);
  EXPECT_EQ(run({"-q", "hello"}, directory).status, 0);
}

}  // namespace
}  // namespace kez::test
