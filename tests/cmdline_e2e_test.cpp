// The built binary, run as a user would: whole output, exit status, files left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "texts/texts.h"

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

// "--help" and "--version" as the first argument answer alone, whatever
// follows: no dictionary report, no translation, no banner. Anywhere else,
// or in capitals, they are words.
TEST_F(CmdlineE2eTest, HelpAndVersionAsTheFirstArgument) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--help"}, command_help_text()},
      {{"--help", "hello", "-q"}, command_help_text()},
      {{"--version"}, "kez " KEZ_TEST_VERSION "\n"},
      {{"--version", "--help"}, "kez " KEZ_TEST_VERSION "\n"},
      {{"-e", "--help", "--version", "hello"},
       kHead + kSep + "[--help] [--version] neke " + kSep + banner_text()},
      {{"--HELP"}, kHead + "[--HELP] " + kSep + banner_text()},
  };
  dir.write("kez.lng", kLng);
  for (const auto& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args.size();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
  // The texts of "-h", which prints them among its others.
  EXPECT_NE(run({"-h"}).out.find(kHead + command_help_text() + kSep), std::string::npos);
  const Result full = run({"--version"}, {}, "/dev/full");
  EXPECT_EQ(full.err, "error - OUTPUT: standard output not written\n");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"kez.lng"});
}

/// The sample installed with the programs in `Installation`s.
const std::string kSample = "\"hello\", \"installed\"\n";

// Installed as PREFIX/bin/kez with PREFIX/share/kez/kez.lng, wherever PREFIX
// is, kez starts from the sample where the current directory has no kez.lng,
// also when started through a link, and names it; a kez.lng that is there is
// read, even when it cannot be.
TEST_F(CmdlineE2eTest, InstalledSampleWhereThereIsNoKezLng) {
  const Installation installed(kez_binary(), kSample);
  const std::string from_sample =
      kSep + "reading default dictionary, " + installed.sample() + "\n1 words read\n";
  const std::string tail = kSep + banner_text();
  ScratchDir here;
  for (const std::string& program : {installed.program(), installed.link()}) {
    const Result r = run_kez(here.path(), {"-e", "hello"}, {}, "", {.program = program});
    EXPECT_EQ(r.out, from_sample + kSep + "installed " + tail) << program;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
  // A kez.lng that names nothing is no file either.
  std::filesystem::create_symlink(here.file("nothing"), here.file("kez.lng"));
  const std::string not_read =
      kSep + "reading default dictionary, kez.lng\n0 words read\n";
  const struct {
    const char* what;
    std::string lng;  ///< kez.lng: "" as it is, "/" a directory, "@" a link to itself
    std::string out;
  } cases[] = {
      {"a link to nothing", "", from_sample + "installed " + tail},
      {"kez.lng here", "\"hello\", \"local\"\n",
       kSep + "reading default dictionary, kez.lng\n1 words read\nlocal " + tail},
      {"a directory", "/", not_read + "[hello] " + tail},
      {"a link to itself", "@", not_read + "[hello] " + tail},
  };
  for (const auto& c : cases) {
    if (!c.lng.empty()) {
      std::filesystem::remove_all(here.file("kez.lng"));
      if (c.lng == "/") {
        std::filesystem::create_directory(here.file("kez.lng"));
      } else if (c.lng == "@") {
        std::filesystem::create_symlink("kez.lng", here.file("kez.lng"));
      } else {
        here.write("kez.lng", c.lng);
      }
    }
    const Result r =
        run_kez(here.path(), {"hello"}, {}, "", {.program = installed.program()});
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
  }
  // Built, with no sample beside it, kez reads nothing.
  ScratchDir empty;
  const Result r = run_kez(empty.path(), {"hello"});
  EXPECT_EQ(r.out, not_read + "[hello] " + tail);
}

// A kez.lng that its user may not read is not passed over for the sample.
TEST_F(CmdlineE2eTest, UnreadableKezLngIsNotReplacedByTheSample) {
  const Installation installed(kez_binary(), kSample);
  ScratchDir here;
  here.write("kez.lng", kLng);
  ASSERT_EQ(::chmod(here.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(here.file("kez.lng").c_str(), 0), 0);
  const Result r = run_kez(here.path(), {"-q", "hello"}, {}, "",
                           {.program = installed.program(), .unprivileged = true});
  if (r.status == kCannotDropRoot) GTEST_SKIP() << "cannot run as a user without root";
  EXPECT_EQ(r.out,
            kSep + "reading default dictionary, kez.lng\n0 words read\n[hello] " + kSep);
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace kez::test
