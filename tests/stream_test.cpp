// Stream translation through the command-line run, in memory.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cmdline.h"
#include "core/langfile.h"
#include "core/translate.h"
#include "doubles/standard_streams.h"
#include "memory_dir.h"
#include "oracle/plain_translation.h"
#include "platform/cpus.h"
#include "texts/texts.h"

namespace kez {
namespace {

// Runs whole command lines through cmdline against a directory held in memory and checks what
// reaches standard output, the output files and the exit status. A test puts its files in dir and
// calls run, which wraps the input text and hands on to run_with. That loads the dictionary, runs
// the command line, cuts the load report and the closing separator off the output, and leaves the
// exit code in status. The last test calls cmdline itself and compares the output file with the
// oracle's plain translation.
const std::string kSep = "\n------------\n";

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two pairs must agree with the 2 that run_with gives to default_dictionary_text, or the
    // check of the report fails in each test that uses run.
    dir.write("kez.lng", "\"hello\", \"neke\"\n\"friend\", \"zaka\"\n");
    dir.write("empty", "");
    dir.write("one", "hello\n");
    dir.write("two", "hello friend\nfriend");
  }

  /// Runs "-q -e" followed by `args` with `input` as standard input and
  /// returns what the run printed between the load report and the last
  /// separator line.
  std::string run(std::vector<std::string> args, const std::string& input = "") {
    test::PieceInput in(input);
    return run_with(std::move(args), in);
  }

  /// As `run`, with standard input read from `in`; what went to the error
  /// stream is left in `err`.
  std::string run_with(std::vector<std::string> args, ReadFile& in) {
    args.insert(args.begin(), {"-q", "-e"});
    test::StringOutput out_file;
    std::ostringstream out, errors;
    CommandLineRun run{dir.fs, usable_cpu_count()};
    Dictionary dict;
    // The dictionary is loaded while the arguments are evaluated, so dict is already filled when
    // cmdline starts.
    status = cmdline(args, run, dict,
                     {.report = load_language_file(dir.fs, dict, kDefaultFile)},
                     {in, out_file, out, errors});
    err = errors.str();
    std::string text = out.str();
    std::string head = kSep + default_dictionary_text(2) + kSep;
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - kSep.size()), kSep);
    // Output that is nothing but head passes both checks above, because head itself ends with
    // kSep. The unsigned length below would then wrap round.
    if (text.size() < head.size() + kSep.size()) return "<short>";
    return text.substr(head.size(), text.size() - head.size() - kSep.size());
  }

  // Files stay between runs within a test, so a second run can overwrite the output of the first.
  test::MemoryDir dir;
  int status = -1;
  std::string err;
};

TEST_F(StreamTest, LinesOfAFile) {
  struct Case {
    std::string content;
    std::string want;
  };
  // A line gives its words, each followed by a space, then a line feed, and what follows the last
  // line feed counts as a line too. So "hello\n" gives "neke \n" and then "\n" for the empty rest.
  // The Ctrl-Z literal is split because \x1a would otherwise take the f of friend as another hex
  // digit.
  const std::vector<Case> cases = {
      {"", "\n"},
      {"hello\n", "neke \n\n"},
      {"hello friend\nfriend", "neke zaka \nzaka \n"},  // last line without LF
      {"a\nb", "[a] \n[b] \n"},                         // one letter with or without LF
      {"\n\n", "\n\n\n"},
      {"hello\r\nfriend\r\n", "neke \nzaka \n\n"},  // CR LF reads as LF
      {"hello\rfriend\n", "[hello\rfriend] \n\n"},  // a lone CR stays in the word
      {"hello\n\x1a"
       "friend\n",
       "neke \n\n"},  // Ctrl-Z ends the text
      {"12, 34!\nhello.world\n", "\nneke [world] \n\n"},
  };
  for (const Case& c : cases) {
    dir.write("in", c.content);
    EXPECT_EQ(run({"-i", "in"}), c.want) << c.content;
    EXPECT_EQ(status, 0);
  }
}

TEST_F(StreamTest, OutputFileTakesOnlyTheTranslation) {
  // The word argument goes to standard output although -o is in force, and no line feed follows
  // it.
  EXPECT_EQ(run({"-o", "out", "-i", "two", "hello"}), "neke ");
  EXPECT_EQ(dir.read("out"), "neke zaka \nzaka \n");
  EXPECT_EQ(status, 0);
}

TEST_F(StreamTest, MissingInputFallsBackToStandardInputInTheOutputFile) {
  EXPECT_EQ(run({"-o", "out", "-i", "missing"}, "friend\n"), "");
  // The message and the translation of standard input both land in the file that -o named, so
  // standard output stays empty.
  EXPECT_EQ(dir.read("out"), "error - INPUT: missing not opened\nzaka \n\n");
  EXPECT_EQ(status, 1);
}

TEST_F(StreamTest, OutputNamedAfterTheInputStaysEmpty) {
  // An -o counts for inputs after it: this input has already gone to standard output when out is
  // created.
  EXPECT_EQ(run({"-i", "one", "-o", "out"}), "neke \n\n");
  EXPECT_TRUE(dir.exists("out"));
  EXPECT_EQ(dir.read("out"), "");
}

TEST_F(StreamTest, EachInputNeedsItsOwnOutput) {
  EXPECT_EQ(run({"-o", "o1", "-i", "one", "-o", "o2", "-i", "two"}), "");
  EXPECT_EQ(dir.read("o1"), "neke \n\n");
  EXPECT_EQ(dir.read("o2"), "neke zaka \nzaka \n");
  // The first -i uses up o1, so the second writes to standard output. The file's earlier content
  // is replaced.
  EXPECT_EQ(run({"-o", "o1", "-i", "two", "-i", "one"}), "neke \n\n");
  EXPECT_EQ(dir.read("o1"), "neke zaka \nzaka \n");
}

TEST_F(StreamTest, DashKeepsTheOutputAndReadsStandardInput) {
  EXPECT_EQ(run({"-o", "-", "-i", "one"}), "neke \n\n");
  // The dash after -o leaves o1 in force instead of switching back to standard output.
  EXPECT_EQ(run({"-o", "o1", "-o", "-", "-i", "-"}, "hello\n"), "");
  EXPECT_EQ(dir.read("o1"), "neke \n\n");
}

TEST_F(StreamTest, StandardInputEndsOnce) {
  // The second -i - adds nothing, not even the line feed that an empty input gives when it is read
  // first.
  EXPECT_EQ(run({"-i", "-", "-i", "-", "friend"}, "hello\n"), "neke \n\nzaka ");
  EXPECT_EQ(run({"-i", "-", "-i", "-"}, "hello"), "neke \n");
  EXPECT_EQ(run({"-i", "-"}, ""), "\n");
}

TEST_F(StreamTest, UnopenableOutputGoesToStandardOutput) {
  EXPECT_EQ(run({"-o", "no/such/dir", "-i", "one"}),
            "error - OUTPUT: no/such/dir not opened\nneke \n\n");
  EXPECT_EQ(status, 1);
}

TEST_F(StreamTest, OptionsWithoutTheirValue) {
  EXPECT_EQ(run({"hello", "-i"}), "neke error - -i needs a file name\n");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run({"-o"}), "error - -o needs a file name\n");
  EXPECT_EQ(status, 1);
}

TEST_F(StreamTest, ModeAndCaseInForceAtTheInput) {
  dir.write("in", "HELLO neke\n");
  // With -a both directions apply, and -c lets HELLO match hello. Under -g alone HELLO is unknown
  // and keeps its brackets.
  EXPECT_EQ(run({"-c", "-a", "-i", "in"}), kSep + "neke hello \n\n");
  EXPECT_EQ(run({"-g", "-i", "in"}), kSep + "[HELLO] hello \n\n");
}

TEST_F(StreamTest, HugeLineIsReadWhole) {
  std::string word(1'000'000, 'w');
  std::string line;
  for (int i = 0; i < 100'000; ++i) line += "hello ";
  dir.write("in", line + word + "\n");
  std::string want;
  for (int i = 0; i < 100'000; ++i) want += "neke ";
  EXPECT_EQ(run({"-i", "in"}), want + "[" + word + "] \n\n");
}

TEST_F(StreamTest, LargeInputsMatchWordByWordTranslation) {
  // Keys and texts of every length around the fast path's limits, words
  // longer than a read, and CR LF pairs wherever a read may end.
  oracle::Rng rng(5);
  std::string lng;
  std::vector<std::string> known;
  for (int i = 0; i < 500; ++i) {
    // English keys end in x and galactic ones start with g, letters the other side never uses, so
    // no text is a word of both languages.
    std::string eng = rng.text("abcdeABCDE", 1) + rng.text("abcde", 20) + "x";
    std::string gal(1, 'g');
    gal += rng.text("fghij", rng.below(4) ? 10 : 40);
    lng += format_pair({eng, gal});
    known.push_back(eng);
    known.push_back(gal);
  }
  dir.write("kez.lng", lng);
  std::string text;
  while (text.size() < 700'000) {
    // Five of the eight values pick a known word. One time in four no space follows, so neighbours
    // run together into other words.
    switch (rng.below(8)) {
      case 0:
        text += rng.text("abcdeABC", 30);
        break;
      case 1:
        text += rng.below(3) ? "\r\n" : "\n";
        break;
      case 2:
        text += rng.text(" ,.!?\"'-1\r", 3);
        break;
      default:
        text += known[rng.below(known.size())];
        break;
    }
    text += rng.below(4) ? " " : "";
  }
  // Ends with a word far longer than the others, then a known word with no line end after it.
  text += std::string(300'000, 'z') + "\r\n" + known[0];
  dir.write("in", text);

  // The oracle works from the pairs as loaded, so whatever the loader does with repeated keys
  // holds for both sides.
  Dictionary dict;
  load_language_file(dir.fs, dict, "kez.lng");
  for (Case letter_case : oracle::kCases) {
    for (Mode mode : oracle::kModes) {
      std::vector<std::string> args = {"-q", letter_case == Case::respect ? "+c" : "-c"};
      args.push_back(std::string(direction(mode).option));
      // Input comes last because the case, mode and output options act on inputs that follow them.
      args.insert(args.end(), {"-o", "out", "-i", "in"});
      test::PieceInput in;
      test::StringOutput out_file;
      std::ostringstream out, err;
      CommandLineRun run{dir.fs, usable_cpu_count()};
      Dictionary run_dict;
      cmdline(args, run, run_dict,
              {.report = load_language_file(dir.fs, run_dict, kDefaultFile)},
              {in, out_file, out, err});
      ASSERT_EQ(dir.read("out"), oracle::stream(dict.pairs(), text, mode, letter_case))
          << "mode " << direction(mode).label << " fold " << (letter_case == Case::fold);
    }
  }
}

}  // namespace
}  // namespace kez
