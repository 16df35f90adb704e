#include "cli/cmdline.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/texts.h"
#include "scratch_dir.h"

namespace kez {
namespace {

const std::string kSep = "\n------------\n";
const std::string kLng =
    "\"hello\", \"neke\"\n"
    "\"friend\", \"zaka\"\n"
    "\"big sun\", \"ka\"\n";

class CmdlineTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("kez.lng", kLng); }

  /// Runs the command line in the scratch directory; returns the output.
  std::string run(std::vector<std::string> args) {
    std::istringstream in;
    std::ostringstream out, err;
    Settings settings;
    Dictionary dict;
    status = cmdline(args, settings, dict, in, out, err);
    EXPECT_EQ(err.str(), "");
    return out.str();
  }

  static std::string head(int count = 3) { return kSep + default_dictionary_text(count); }

  test::InScratchDir dir;
  int status = -1;
};

TEST_F(CmdlineTest, WordsInEachMode) {
  struct Case {
    std::vector<std::string> args;
    std::string body;
  };
  const std::vector<Case> cases = {
      {{"hello", "zaka", "moon"}, "neke friend [moon] "},
      {{"-e", "hello", "zaka"}, kSep + "neke [zaka] "},
      {{"-g", "hello", "zaka"}, kSep + "[hello] friend "},
      {{"-e", "-a", "zaka"}, kSep + kSep + "friend "},
      {{"big sun", "hello,"}, "ka [hello,] "},  // a whole argument is one word
      {{""}, "  "},
      {{"HELLO", "-c", "HELLO", "+c", "HELLO"}, "[HELLO] neke [HELLO] "},
      {{"-E", "hello"}, "[-E] neke "},  // options obey the case setting
      {{"-c", "-E", "hello", "-Q"}, kSep + "neke "},
      {{"-x"}, "[-x] "},
  };
  for (const Case& c : cases) {
    std::string out = run(c.args);
    std::string banner = c.args.back() == "-Q" ? "" : commercial_text();
    EXPECT_EQ(out, head() + c.body + kSep + banner) << c.args[0];
    EXPECT_EQ(status, 0);
  }
}

TEST_F(CmdlineTest, QuietAnywhereDropsOnlyTheBanner) {
  EXPECT_EQ(run({"hello", "-q"}), head() + "neke " + kSep);
  EXPECT_EQ(run({"-q", "hello"}), head() + "neke " + kSep);
}

TEST_F(CmdlineTest, HelpPrintsSummaryAndOptions) {
  EXPECT_EQ(run({"-h"}), head() + std::string(usage_text()) +
                             std::string(option_help_text()) + kSep + commercial_text());
}

TEST_F(CmdlineTest, LoadReplacesTheDictionaryFromThatPointOn) {
  dir.write("other.lng", "\"moon\", \"lun\"\n");
  EXPECT_EQ(
      run({"-q", "hello", "-f", "other.lng", "hello", "moon"}),
      head() + "neke \n--read 1 words from other.lng ----------\n[hello] lun " + kSep);
  EXPECT_EQ(status, 0);
}

TEST_F(CmdlineTest, MissingLanguageFileEmptiesTheTableAndFails) {
  EXPECT_EQ(run({"-q", "-f", "missing.lng", "hello"}),
            head() + "\n--read 0 words from missing.lng ----------\n[hello] " + kSep);
  EXPECT_EQ(status, 1);
}

TEST_F(CmdlineTest, OptionWithoutItsValue) {
  EXPECT_EQ(run({"-q", "hello", "-f"}),
            head() + "neke error - -f needs a file name\n" + kSep);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run({"-q", "-c", "-F"}), head() + "error - -F needs a file name\n" + kSep);
  EXPECT_EQ(status, 1);
}

TEST_F(CmdlineTest, MissingDefaultDictionaryIsNoError) {
  std::remove("kez.lng");
  EXPECT_EQ(run({"-q", "hello"}), head(0) + "[hello] " + kSep);
  EXPECT_EQ(status, 0);
}

TEST_F(CmdlineTest, HugeArgumentComesBackWhole) {
  std::string word(100'000, 'z');
  EXPECT_EQ(run({"-q", word}), head() + "[" + word + "] " + kSep);
}

}  // namespace
}  // namespace kez
