/*
 * Runs the command line in process against an in-memory file system and compares the printed text
 * exactly. Each run loads a default file into a fresh dictionary, passes the load report and
 * string-backed streams to cmdline, keeps the result in a status member and returns the output.
 * Expected texts are built from a head for the default dictionary, a body, a closing separator
 * and, unless quiet is asked for, the banner. A last test holds the option table against the help
 * text.
 */
#include "cli/cmdline.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/langfile.h"
#include "doubles/standard_streams.h"
#include "memory_dir.h"
#include "platform/cpus.h"
#include "texts/texts.h"

namespace kez {
namespace {

const std::string kSep = "\n------------\n";
// The second column is looked up too: without -e or -g, "zaka" gives "friend" just as "hello"
// gives "neke".
const std::string kLng =
    "\"hello\", \"neke\"\n"
    "\"friend\", \"zaka\"\n"
    "\"big sun\", \"ka\"\n";

class CmdlineTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("kez.lng", kLng); }

  /// Runs the command line with the default dictionary loaded from
  /// `default_file` in memory; returns the output.
  std::string run(std::vector<std::string> args) {
    test::PieceInput in;
    test::StringOutput out_file;
    std::ostringstream out, err;
    CommandLineRun run{dir.fs, usable_cpu_count()};
    Dictionary dict;
    // A failed load is not stopped here: its report goes to cmdline, which decides what to print
    // and return.
    const DefaultLoad loaded{
        .report = load_language_file(dir.fs, dict, dir.file(default_file))};
    // Overwritten by each run, so a test must check it before running again.
    status = cmdline(args, run, dict, loaded, {in, out_file, out, err});
    // Holds for failing runs as well: their messages are expected in the returned output.
    EXPECT_EQ(err.str(), "");
    return out.str();
  }

  // The count is the number of entries loaded: 3 for kLng, 0 when the default file is missing.
  static std::string head(int count = 3) { return kSep + default_dictionary_text(count); }

  test::MemoryDir dir;
  /// The file the runs load as their default dictionary.
  std::string default_file = "kez.lng";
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
    // Looks at the last argument only, so a new case with a quiet option must end in "-Q".
    std::string banner = c.args.back() == "-Q" ? "" : banner_text();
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
                             std::string(option_help_text()) + kSep + banner_text());
}

// The "hello" before -f still gives "neke"; the one after it is unknown, because the new file
// replaces the entries instead of adding to them.
TEST_F(CmdlineTest, LoadReplacesTheDictionaryFromThatPointOn) {
  dir.write("other.lng", "\"moon\", \"lun\"\n");
  const std::string other = dir.file("other.lng");
  EXPECT_EQ(run({"-q", "hello", "-f", other, "hello", "moon"}),
            head() + "neke \n--read 1 words from " + other + " ----------\n[hello] lun " +
                kSep);
  EXPECT_EQ(status, 0);
}

// The run goes on after the failed load, and the failure shows only in the status.
TEST_F(CmdlineTest, MissingLanguageFileEmptiesTheTableAndFails) {
  const std::string missing = dir.file("missing.lng");
  EXPECT_EQ(run({"-q", "-f", missing, "hello"}),
            head() + "\n--read 0 words from " + missing + " ----------\n[hello] " + kSep);
  EXPECT_EQ(status, 1);
}

// In the second run -c lets "-F" pass for "-f", and the message repeats the option as it was
// typed.
TEST_F(CmdlineTest, OptionWithoutItsValue) {
  EXPECT_EQ(run({"-q", "hello", "-f"}),
            head() + "neke error - -f needs a file name\n" + kSep);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run({"-q", "-c", "-F"}), head() + "error - -F needs a file name\n" + kSep);
  EXPECT_EQ(status, 1);
}

TEST_F(CmdlineTest, MissingDefaultDictionaryIsNoError) {
  default_file = "missing.lng";
  EXPECT_EQ(run({"-q", "hello"}), head(0) + "[hello] " + kSep);
  EXPECT_EQ(status, 0);
}

TEST_F(CmdlineTest, HugeArgumentComesBackWhole) {
  std::string word(100'000, 'z');
  EXPECT_EQ(run({"-q", word}), head() + "[" + word + "] " + kSep);
}

// The option help is a text of its own; the option table is what the run
// obeys. The help has a line for every option but "-h", which prints it.
TEST(CmdlineOptionsTest, HelpHasALineForEveryOption) {
  const std::string help(option_help_text());
  for (const CommandLineOption& option : command_line_options()) {
    if (option.name == "-h") continue;
    // The line break, two spaces and trailing space make this match a whole name at the start of a
    // help line, not a mention inside a sentence.
    EXPECT_NE(help.find("\n  " + std::string(option.name) + " "), std::string::npos)
        << option.name;
  }
}

}  // namespace
}  // namespace kez
