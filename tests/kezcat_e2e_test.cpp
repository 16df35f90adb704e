// kezcat, the filter, run as built: its word list (-w) against kez's stream
// output, the text it keeps by default, its diagnostics and statuses, where
// it finds its dictionary, and how it meets full disks, closed pipes and
// co-processes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "oracle/edge_pairs.h"
#include "oracle/letters.h"

namespace kez::test {
namespace {

/// The usage line, which help begins with and usage errors end with.
const std::string kUsage =
    "usage: kezcat [-f DICT] [-e|-g|-a] [-c|-s] [-m|-l] [-w] [-j N] [-u] [--] "
    "[FILE...]\n";

/// The sample dictionary and the pairs at the fast paths' edges.
std::string edge_language_file() {
  std::ifstream sample(KEZ_SAMPLE_DICTIONARY, std::ios::binary);
  std::string lng(std::istreambuf_iterator<char>(sample), {});
  for (const auto& [eng, gal] : oracle::kEdgePairs)
    lng += "\"" + eng + "\", \"" + gal + "\"\n";
  return lng;
}

/// Texts at the edges of the rule: empty, line feeds and CR LF at the end
/// or not, Ctrl-Z, separators after the last line feed, long words; and the
/// inputs of every fuzz corpus, taken as texts.
std::vector<std::string> edge_texts() {
  std::vector<std::string> texts = {
      "",
      "\n",
      "\r\n",
      "\r",
      "hello",
      "hello\n",
      "hello friend\r\nfriend hello\r\n\r\nsun\r\r\n\n\nnothing cr\r\ncr\r x\r\n",
      "hello\r\n\r\n\r\nfriend\r",
      "hello friend\n  ",
      "hello friend\nsun\x1a after the end\nhello",
      "hello\n\x1a",
      "\x1ahello\n",
      "Hello HELLO hello eightchr ninechars sixteen-letters! seventeen-letters "
      "\xC3\xA9t\xC3\xA9",
      "  ,, hello!!friend??  " + std::string(300, 'w') + "\r\n" + std::string(70, 'v'),
  };
  std::vector<std::filesystem::path> inputs;
  for (const auto& target : std::filesystem::directory_iterator(KEZ_FUZZ_CORPUS))
    for (const auto& entry : std::filesystem::directory_iterator(target.path()))
      inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  EXPECT_GT(inputs.size(), 20u);
  for (const auto& input : inputs) {
    std::ifstream f(input, std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(f),
                       std::istreambuf_iterator<char>());
  }
  return texts;
}

/// What kezcat is to write for `text`, given what `kez -o OUT -i FILE`
/// wrote into OUT: the same, less its last line break when the text, cut at
/// its first Ctrl-Z, is empty or ends in a line feed.
std::string filter_output(std::string kez_output, const std::string& text) {
  const std::string cut = text.substr(0, text.find('\x1a'));
  EXPECT_TRUE(!kez_output.empty() && kez_output.back() == '\n');
  if (cut.empty() || cut.back() == '\n') kez_output.pop_back();
  return kez_output;
}

/// The options of a direction and case setting, for both programs.
struct Setting {
  std::vector<std::string> options;
  std::string name;
};
const std::array<Setting, 6> kSettings = {{
    {{"-a"}, "-a"},
    {{"-e"}, "-e"},
    {{"-g"}, "-g"},
    {{"-a", "-c"}, "-a -c"},
    {{"-e", "-c"}, "-e -c"},
    {{"-g", "-c"}, "-g -c"},
}};

class KezcatE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("kez.lng", kLng); }

  /// Checks that kezcat -w writes what kez writes for `text` by the rule, on
  /// one thread, on every core and from standard input, and on the thread
  /// counts `threads` too.
  void expect_as_kez(const std::string& text, const Setting& setting,
                     const std::vector<std::string>& threads = {}) {
    dir.write("in", text);
    std::vector<std::string> kez_args = {"-q", "-f", "edge.lng"};
    kez_args.insert(kez_args.end(), setting.options.begin(), setting.options.end());
    kez_args.insert(kez_args.end(), {"-o", "out", "-i", "in"});
    ASSERT_EQ(run_kez(dir.path(), kez_args).status, 0);
    const std::string want = filter_output(dir.read("out"), text);

    std::vector<std::string> args = {"-w", "-f", "edge.lng"};
    args.insert(args.end(), setting.options.begin(), setting.options.end());
    std::vector<std::vector<std::string>> runs = {{"-j", "1", "in"}, {"in"}, {}};
    for (const std::string& n : threads) runs.push_back({"-j", n, "in"});
    for (const std::vector<std::string>& run : runs) {
      std::vector<std::string> all = args;
      all.insert(all.end(), run.begin(), run.end());
      Stdin input;
      if (run.empty()) input.text = text;  // through a pipe
      const Result r = run_kezcat(dir.path(), all, input);
      ASSERT_EQ(r.out, want) << setting.name << " " << ::testing::PrintToString(run)
                             << " for " << ::testing::PrintToString(text.substr(0, 80));
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 0);
    }
  }

  /// Checks that kezcat with `args` writes `want` for `text`: from a file on
  /// one thread, on every core and on three, and from a pipe in blocks and
  /// line by line (-u).
  void expect_text(const std::vector<std::string>& args, const std::string& text,
                   const std::string& want) {
    dir.write("in", text);
    const std::vector<std::vector<std::string>> runs = {
        {"-j", "1", "in"}, {"in"}, {"-j", "3", "in"}, {}, {"-u"}};
    for (const std::vector<std::string>& run : runs) {
      std::vector<std::string> all = args;
      all.insert(all.end(), run.begin(), run.end());
      Stdin input;
      if (run.empty() || run.back() != "in") input.text = text;  // through a pipe
      const Result r = run_kezcat(dir.path(), all, input);
      ASSERT_EQ(r.out, want) << ::testing::PrintToString(all) << " for "
                             << ::testing::PrintToString(text.substr(0, 80));
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 0);
    }
  }

  ScratchDir dir;
};

/// A dictionary for the text kept: a few words, and a pair that only its
/// capital tells from the next.
const std::string kTextLng =
    "\"hello\", \"neke\"\n\"friend\", \"zaka\"\n\"my\", \"mi\"\n\"water\", \"xevi\"\n"
    "\"dog\", \"zog\"\n\"Sun\", \"Tor\"\n\"sun\", \"ra\"\n";
/// A line of English as it is written, and its translations.
const std::string kSentence =
    "\u201cHello,\u201d said my friend. The DOG\u2019s water-bowl\u2014cold!\n";
const std::string kSentenceKept =
    "\u201cNeke,\u201d said mi zaka. The ZOG\u2019s xevi-bowl\u2014cold!\n";

TEST_F(KezcatE2eTest, WritesWhatKezWritesLessTheLineItAdds) {
  dir.write("edge.lng", edge_language_file());
  const std::vector<std::string> texts = edge_texts();
  for (std::size_t t = 0; t < texts.size(); ++t) {
    // Two settings a text, all six over the table.
    expect_as_kez(texts[t], kSettings[(2 * t) % kSettings.size()]);
    expect_as_kez(texts[t], kSettings[(2 * t + 1) % kSettings.size()]);
  }
}

// A text of many chunks, through the threads: CR LF at many offsets, lines
// longer than a chunk, a last line without a line feed; then the same text
// ending in a line feed, and cut by a Ctrl-Z.
TEST_F(KezcatE2eTest, LargeTextOnEveryThreadCountAsKezWritesIt) {
  dir.write("edge.lng", edge_language_file());
  std::string text;
  for (int i = 0; i < 60000; ++i) {
    text += i % 5 ? "sun hello the " : "x ";
    if (i % 11 == 0) text += i % 2 ? "\r\n" : "\n";
    if (i % 9973 == 0) text += std::string(300000, 'L') + "\n";
  }
  const std::vector<std::string> threads = {"2", "3", "7"};
  expect_as_kez(text, kSettings[0], threads);
  expect_as_kez(text + "\n", kSettings[4], threads);
  expect_as_kez(text.substr(0, text.size() / 2) + "\x1a" + text, kSettings[2], threads);
}

// Without -w the text is kept: each word the dictionary has is replaced,
// with the capitals it was written in, and every other byte copied.
TEST_F(KezcatE2eTest, KeepsTheText) {
  dir.write("text.lng", kTextLng);
  dir.write("empty.lng", "");
  // A BOM, CR LF, NUL, Ctrl-Z, bytes that are not UTF-8 (a lone lead byte, a
  // Latin-1 word, an encoded surrogate, a code point past U+10FFFF), a tab,
  // and no line feed at the end.
  using namespace std::string_literals;
  const std::string bytes =
      "\xEF\xBB\xBFhello\r\nNUL\0here\x1a after\r\n\xFF\xFE \xC3( caf\xE9 \xED\xA0\x80 "
      "\xF4\x90\x80\x80\n\tlast line"s;
  struct Case {
    std::vector<std::string> args;
    std::string text;
    std::string out;
  } cases[] = {
      {{"-e"}, kSentence, kSentenceKept},
      {{"-e", "-m"},
       kSentence,
       "\u201cNeke,\u201d [said] mi zaka. [The] ZOG\u2019s xevi-[bowl]\u2014[cold]!\n"},
      {{"-e", "-l"}, kSentence, "said\nThe\nbowl\ncold\n"},
      {{"-e", "-s"},
       kSentence,
       "\u201cHello,\u201d said mi zaka. The DOG\u2019s xevi-bowl\u2014cold!\n"},
      {{"-e", "-c"}, kSentence, kSentenceKept},
      // An exact match first, then a folded one; -c folded only, -s exact only.
      {{"-e"}, "sun Sun SUN\n", "ra Tor TOR\n"},
      {{"-e", "-c"}, "sun Sun SUN\n", "Tor Tor TOR\n"},
      {{"-e", "-s"}, "sun Sun SUN\n", "ra Tor SUN\n"},
      // With no pairs, the input comes back byte for byte.
      {{"-f", "empty.lng"}, bytes, bytes},
      {{"-f", "empty.lng", "-c"}, bytes, bytes},
      {{"-f", "empty.lng", "-s", "-g"}, bytes, bytes},
  };
  for (Case& c : cases) {
    if (c.args.front() != "-f") c.args.insert(c.args.begin(), {"-f", "text.lng"});
    expect_text(c.args, c.text, c.out);
  }
}

// Lines are independent, so a text of many chunks comes out the same on
// every thread count: lines longer than a chunk with white space to cut
// after, and one without, translated in order.
TEST_F(KezcatE2eTest, LargeTextKeptOnEveryThreadCount) {
  dir.write("text.lng", kTextLng);
  std::string text;
  std::string want;
  for (int i = 0; i < 20000; ++i) {
    text += kSentence;
    want += kSentenceKept;
    if (i % 4999 == 0) {
      for (int w = 0; w < 50000; ++w) {
        text += w % 2 ? "friend, " : "hello-dog-x\t";
        want += w % 2 ? "zaka, " : "neke-zog-x\t";
      }
      text += "\r\n";
      want += "\r\n";
    }
    if (i % 7001 == 0) {
      for (int w = 0; w < 50000; ++w) {
        text += "Water-dog.";
        want += "Xevi-zog.";
      }
      text += "\n";
      want += "\n";
    }
  }
  text += "the end";
  want += "the end";
  expect_text({"-f", "text.lng", "-e"}, text, want);
}

// Phrases: the longest match first, across spaces and tabs, with the
// capitals of the whole match; the same from a pipe, on every thread count
// and line by line (expect_text runs each), and on a long line of words.
TEST_F(KezcatE2eTest, PhrasesLongestFirst) {
  dir.write("phrases.lng",
            kTextLng +
                "\"new york\", \"Nova Jorko\"\n\"new york city\", \"urbo\"\n"
                "\"ice cream\", \"glacio\"\n\"good  morning\", \"never\"\n");
  expect_text({"-f", "phrases.lng", "-e"},
              "New York, new york city\tand ICE\tCREAM. good  morning hello friend\n",
              "Nova Jorko, urbo\tand GLACIO. good  morning neke zaka\n");
  expect_text({"-f", "phrases.lng", "-e", "-m"}, "ice cream or ice-cream\n",
              "glacio [or] [ice-cream]\n");
  std::string text, want;
  for (int i = 0; i < 200000; ++i) {
    text += i % 3 ? "new york " : "ice cream dog ";
    want += i % 3 ? "Nova Jorko " : "glacio zog ";
  }
  text += "new york";
  want += "Nova Jorko";
  expect_text({"-f", "phrases.lng", "-e"}, text, want);
}

TEST_F(KezcatE2eTest, FilesInOrderAndStandardInputWhereverNamed) {
  dir.write("a", "hello\nfriend");
  dir.write("b", "friend hello\n");
  Stdin in;
  in.text = "hello hello\n";
  const Result r = run_kezcat(dir.path(), {"-w", "a", "-", "b", "-"}, in);
  EXPECT_EQ(r.out, "neke \nzaka \nneke neke \nzaka neke \n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(KezcatE2eTest, OptionsAsGetoptReadsThem) {
  dir.write("in", "HELLO neke\n");
  dir.write("-e", "hello\n");
  dir.write("other.lng", "\"hello\", \"hallo\"\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"-w", "in"}, "[HELLO] hello \n"},
      {{"-wec", "in"}, "neke [neke] \n"},
      {{"-c", "-w", "-g", "in"}, "[HELLO] hello \n"},
      {{"in", "-c", "-w"}, "neke hello \n"},  // options after the files count too
      {{"-w", "-e", "-a", "-c", "in"}, "neke hello \n"},  // the last direction wins
      {{"-j2", "-fother.lng", "-we", "in"}, "[HELLO] [neke] \n"},
      {{"-f", "other.lng", "-u", "-c", "-w", "in"}, "hallo [neke] \n"},
      {{"-w", "--", "-e"}, "neke \n"},  // a file named -e
  };
  for (const Case& c : cases) {
    const Result r = run_kezcat(dir.path(), c.args);
    EXPECT_EQ(r.out, c.out) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.err, "") << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 0) << ::testing::PrintToString(c.args);
  }
}

TEST_F(KezcatE2eTest, HelpAndVersionOnStandardOutput) {
  for (const char* help : {"--help", "-h", "--he"}) {
    const Result r = run_kezcat(dir.path(), {help, "missing"});
    EXPECT_EQ(r.out.rfind(kUsage, 0), 0u);
    EXPECT_NE(r.out.find("  -j N "), std::string::npos);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
  const Result r = run_kezcat(dir.path(), {"--version"});
  EXPECT_EQ(r.out, "kezcat (kez) " KEZ_TEST_VERSION "\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(KezcatE2eTest, UsageErrorsPrintTheUsageLineWithStatusTwo) {
  dir.write("in", "hello\n");
  struct Case {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"-x", "in"}, "invalid option -- 'x'"},
      {{"-ecq", "in"}, "invalid option -- 'q'"},
      {{"in", "-j"}, "option requires an argument -- 'j'"},
      {{"-f"}, "option requires an argument -- 'f'"},
      {{"-j", "0", "in"}, "invalid thread count '0' (a number from 1 to 1024)"},
      {{"-jx", "in"}, "invalid thread count 'x' (a number from 1 to 1024)"},
      {{"-j", "1025", "in"}, "invalid thread count '1025' (a number from 1 to 1024)"},
      {{"--bogus", "in"}, "unrecognized option '--bogus'"},
      {{"--version=2"}, "option '--version' doesn't allow an argument"},
      // kez's word list neither keeps exact matches apart nor marks or
      // lists words: its own brackets are the marks.
      {{"-w", "-s", "in"}, "-w cannot be used with -s, -m or -l"},
      {{"-mw", "in"}, "-w cannot be used with -s, -m or -l"},
      {{"-w", "in", "-l"}, "-w cannot be used with -s, -m or -l"},
      {{"-l", "-c", "-m", "-e", "-w", "in"}, "-w cannot be used with -s, -m or -l"},
  };
  for (const Case& c : cases) {
    const Result r = run_kezcat(dir.path(), c.args);
    EXPECT_EQ(r.out, "") << c.said;
    EXPECT_EQ(r.err, "kezcat: " + c.said + "\n" + kUsage);
    EXPECT_EQ(r.status, 2) << c.said;
  }
}

TEST_F(KezcatE2eTest, UnreadableInputsAreReportedAndSkipped) {
  dir.write("a", "hello\n");
  dir.write("b", "friend\n");
  std::filesystem::create_directory(dir.file("adir"));
  const Result r = run_kezcat(dir.path(), {"-w", "a", "missing", "adir", "b"});
  EXPECT_EQ(r.out, "neke \nzaka \n");
  EXPECT_EQ(r.err,
            "kezcat: missing: No such file or directory\n"
            "kezcat: adir: Is a directory\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(KezcatE2eTest, DictionaryThatCannotBeReadStopsTheRun) {
  dir.write("in", "hello\n");
  std::filesystem::create_directory(dir.file("adir"));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-f", "missing.lng", "in"}, "kezcat: missing.lng: No such file or directory\n"},
      {{"-f", "adir", "in"}, "kezcat: adir: Is a directory\n"},
      {{"-f", dir.file("missing.lng"), "in"},
       "kezcat: " + dir.file("missing.lng") + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const Result r = run_kezcat(dir.path(), c.args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 2);
  }
}

// A file of text without a single pair is no dictionary; an empty one, and
// one whose text ends at once at a Ctrl-Z, are dictionaries of no pairs.
TEST_F(KezcatE2eTest, DictionaryWithTextButNoPairStopsTheRun) {
  dir.write("in", "hello\n");
  const struct {
    std::string name, text;
  } cases[] = {
      {"list.csv", "hello,zoxi\nwater,xevi\n"},
      {"list.tsv", "hello\tzoxi\n"},
      {"three.lng", "\"hello\", \"zoxi\n"},
      {"blank.lng", "\n"},
  };
  for (const auto& c : cases) {
    dir.write(c.name, c.text);
    for (const auto& args : {std::vector<std::string>{"-f", c.name, "in"},
                             std::vector<std::string>{"-w", "-f", c.name, "in"}}) {
      const Result r = run_kezcat(dir.path(), args);
      EXPECT_EQ(r.out, "") << c.name;
      EXPECT_EQ(r.err, "kezcat: " + c.name + ": no word pairs\n");
      EXPECT_EQ(r.status, 2);
    }
  }
  dir.write("empty.lng", "");
  dir.write("ctrl-z.lng", std::string("\x1a\"hello\", \"zoxi\"\n"));
  for (const std::string name : {"empty.lng", "ctrl-z.lng"}) {
    const Result r = run_kezcat(dir.path(), {"-f", name, "in"});
    EXPECT_EQ(r.out, "hello\n") << name;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
  // No kez.lng here, and none installed beside the program: the built one.
  ScratchDir empty;
  empty.write("in", "hello\n");
  Result r = run_kezcat(empty.path(), {"in"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "kezcat: kez.lng: No such file or directory\n");
  EXPECT_EQ(r.status, 2);
  // A kez.lng that is there but cannot be read is not passed over.
  std::filesystem::create_directory(empty.file("kez.lng"));
  r = run_kezcat(empty.path(), {"in"});
  EXPECT_EQ(r.err, "kezcat: kez.lng: Is a directory\n");
  EXPECT_EQ(r.status, 2);
}

// Installed as PREFIX/bin/kezcat with PREFIX/share/kez/kez.lng, wherever
// PREFIX is, it finds the sample when the current directory has no kez.lng,
// also when started through a link from elsewhere.
TEST_F(KezcatE2eTest, InstalledSampleIsFoundBesideTheProgram) {
  ScratchDir prefix;
  std::filesystem::create_directories(prefix.file("bin"));
  std::filesystem::create_directories(prefix.file("share/kez"));
  std::filesystem::copy_file(kezcat_binary(), prefix.file("bin/kezcat"));
  prefix.write("share/kez/kez.lng", "\"hello\", \"installed\"\n");
  std::filesystem::create_symlink(prefix.file("bin/kezcat"), prefix.file("link"));
  ScratchDir elsewhere;
  elsewhere.write("in", "hello\n");
  for (const std::string& program : {prefix.file("bin/kezcat"), prefix.file("link")}) {
    const Result r =
        run_kezcat(elsewhere.path(), {"-w", "in"}, {}, "", {.program = program});
    EXPECT_EQ(r.out, "installed \n") << program;
    EXPECT_EQ(r.status, 0);
  }
  // A kez.lng in the current directory comes first.
  elsewhere.write("kez.lng", "\"hello\", \"local\"\n");
  const Result r = run_kezcat(elsewhere.path(), {"-w", "in"}, {}, "",
                              {.program = prefix.file("bin/kezcat")});
  EXPECT_EQ(r.out, "local \n");
  // One that is there but cannot even be looked at is not passed over.
  std::filesystem::remove(elsewhere.file("kez.lng"));
  std::filesystem::create_symlink("kez.lng", elsewhere.file("kez.lng"));
  const Result loop = run_kezcat(elsewhere.path(), {"in"}, {}, "",
                                 {.program = prefix.file("bin/kezcat")});
  EXPECT_EQ(loop.out, "");
  EXPECT_EQ(loop.err, "kezcat: kez.lng: Too many levels of symbolic links\n");
  EXPECT_EQ(loop.status, 2);
}

// A hundred thousand pairs load whole, every slot past 16 bits answers, and
// the first of equal words wins.
TEST_F(KezcatE2eTest, NoCapOnTheDictionary) {
  using oracle::letters;
  std::string lng;
  for (int i = 0; i < 100000; ++i)
    lng += "\"w" + letters(i) + "\", \"g" + letters(i) + "\"\n";
  lng += "\"w" + letters(5) + "\", \"later\"\n";
  dir.write("big.lng", lng);
  dir.write("in", "w" + letters(0) + " w" + letters(8000) + " w" + letters(65535) + " w" +
                      letters(65536) + " w" + letters(99999) + " w" + letters(5) + " g" +
                      letters(77) + "\n");
  const Result r = run_kezcat(dir.path(), {"-w", "-f", "big.lng", "in"});
  EXPECT_EQ(r.out, "g" + letters(0) + " g" + letters(8000) + " g" + letters(65535) +
                       " g" + letters(65536) + " g" + letters(99999) + " g" + letters(5) +
                       " w" + letters(77) + " \n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(KezcatE2eTest, InputThatIsTheOutputFileIsSkipped) {
  dir.write("in", "hello\n");
  dir.write("other", "friend\n");
  const Result r =
      run_kezcat(dir.path(), {"-w", "in", "other"}, {}, dir.file("in"), {.append = true});
  EXPECT_EQ(r.err, "kezcat: in: input file is output file\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.read("in"), "hello\nzaka \n");
}

// An input is skipped as the output file only while it has bytes left to
// read: one at its end, or empty, would be read to no harm.
TEST_F(KezcatE2eTest, InputIsTheOutputFileOnlyWithBytesLeft) {
  struct Case {
    const char* shell;  // kezcat as "$K", in the scratch directory
    std::string err;
    int status;
    std::string f;  // what f holds afterwards
  };
  const std::string same = "input file is output file\n";
  const std::vector<Case> cases = {
      {"\"$K\" e >> e", "", 0, "hello\n"},
      {"\"$K\" f > f", "", 0, ""},
      {"\"$K\" < f > f", "", 0, ""},
      {"\"$K\" e - < f > f", "", 0, ""},
      {"\"$K\" f >> f", "kezcat: f: " + same, 1, "hello\n"},
      {"\"$K\" < f >> f", "kezcat: standard input: " + same, 1, "hello\n"},
      {"\"$K\" -w g f > f", "kezcat: f: " + same, 1, "zaka \n"},
      {"{ cat > /dev/null; \"$K\" >> f; } < f", "", 0, "hello\n"},
      {"{ head -c 3 > /dev/null; \"$K\" >> f; } < f", "kezcat: standard input: " + same,
       1, "hello\n"},
  };
  for (const Case& c : cases) {
    dir.write("e", "");
    dir.write("f", "hello\n");
    dir.write("g", "friend\n");
    const Result r =
        run_kez(dir.path(), {"-c", "K='" + kezcat_binary() + "'; " + c.shell}, {}, "",
                {.program = "/bin/bash"});
    EXPECT_EQ(r.err, c.err) << c.shell;
    EXPECT_EQ(r.status, c.status) << c.shell;
    EXPECT_EQ(dir.read("f"), c.f) << c.shell;
    EXPECT_EQ(dir.read("e"), "") << c.shell;
  }
}

TEST_F(KezcatE2eTest, ClosedStandardInputIsReported) {
  dir.write("in", "hello\n");
  Stdin closed;
  closed.closed = true;
  Result r = run_kezcat(dir.path(), {}, closed);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "kezcat: standard input: Bad file descriptor\n");
  EXPECT_EQ(r.status, 1);
  r = run_kezcat(dir.path(), {"-w", "in", "-", "in"}, closed);
  EXPECT_EQ(r.out, "neke \nneke \n");
  EXPECT_EQ(r.err, "kezcat: standard input: Bad file descriptor\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(KezcatE2eTest, FailedWritesAreReported) {
  dir.write("in", "hello\n");
  Result r = run_kezcat(dir.path(), {"in", "in"}, {}, "/dev/full");
  EXPECT_EQ(r.err, "kezcat: standard output: No space left on device\n");
  EXPECT_EQ(r.status, 1);
  r = run_kezcat(dir.path(), {"in"}, {}, kClosed);
  EXPECT_EQ(r.err, "kezcat: standard output: Bad file descriptor\n");
  EXPECT_EQ(r.status, 1);
}

// A reader that goes away ends kezcat as it ends cat: by SIGPIPE without a
// word, or, where that is ignored, by the failed write, which it reports.
TEST_F(KezcatE2eTest, ClosedPipeEndsIt) {
  std::string big;
  while (big.size() < (8u << 20)) big += "hello friend sun\n";
  dir.write("big", big);
  const std::string kezcat = "'" + kezcat_binary() + "'";
  for (const std::string signal : {"--default-signal=PIPE", "--ignore-signal=PIPE"}) {
    const Result r = run_kez(dir.path(),
                             {"-c", "env " + signal + " " + kezcat +
                                        " big | head -c 5; echo \" ${PIPESTATUS[0]}\""},
                             {}, "", {.program = "/bin/bash"});
    const bool ignored = signal.starts_with("--ignore");
    EXPECT_EQ(r.out, ignored ? "neke  1\n" : "neke  141\n");
    EXPECT_EQ(r.err, ignored ? "kezcat: standard output: Broken pipe\n" : "");
  }
}

// With -u each line comes back as soon as it has gone in, so that kezcat
// can serve as a co-process; without it, a pipe is read in large pieces.
TEST_F(KezcatE2eTest, LineByLineAnswersEachLineAtOnce) {
  LiveSession run(dir.path(), {"-u", "-w", "-e"}, kezcat_binary());
  run.send("hello friend\n");
  EXPECT_EQ(run.read_until("\n"), "neke zaka ");
  run.send("friend");
  run.send(" moon\r\n");
  EXPECT_EQ(run.read_until("\n"), "zaka [moon] ");
  run.send("hello");
  const Result end = run.finish();
  EXPECT_EQ(end.out, "neke \n");
  EXPECT_EQ(end.status, 0);
}

// Under a limit on its address space too small for the chunks, engines and
// stacks of 1024 threads, -j 1024 translates on fewer, with the output of
// -j 1. Under one too small for even one thread's buffers, but not for the
// dictionary, it says so, naming no input, and goes on with the next.
TEST_F(KezcatE2eTest, FewerThreadsWhenMemoryIsShort) {
  if (kUnderSanitizer) GTEST_SKIP() << kNoLimitUnderSanitizer;
  std::string text;
  for (int i = 0; i < 200000; ++i) text += i % 7 ? "hello friend sun " : "moon\n";
  dir.write("in", text);  // 3.3 MB
  dir.write("small", "hello\n");
  const RunOptions limited{.memory_limit = 200u << 20};
  const Result one = run_kezcat(dir.path(), {"-j", "1", "in"}, {}, "", limited);
  ASSERT_EQ(one.status, 0) << one.err;
  const Result many = run_kezcat(dir.path(), {"-j", "1024", "in"}, {}, "", limited);
  EXPECT_TRUE(many.out == one.out) << many.out.size() << " bytes, not " << one.out.size();
  EXPECT_EQ(many.err, "");
  EXPECT_EQ(many.status, 0);

  // The smallest limit, in steps of 256 KiB, under which the program starts
  // (below it not even its first allocation, or the exception for its
  // failure, can be had) and its dictionary loads.
  bool reported = false;
  for (std::size_t limit = 2u << 20; limit < (64u << 20) && !reported;
       limit += 256u << 10) {
    const RunOptions limited_to{.memory_limit = limit};
    if (run_kezcat(dir.path(), {"--version"}, {}, "", limited_to).status != 0) continue;
    const Result r =
        run_kezcat(dir.path(), {"-j", "1024", "in", "small"}, {}, "", limited_to);
    if (r.status == 2 && r.err == "kezcat: kez.lng: Cannot allocate memory\n") continue;
    SCOPED_TRACE("a limit of " + std::to_string(limit) + " bytes");
    EXPECT_EQ(r.err, "kezcat: Cannot allocate memory\nkezcat: Cannot allocate memory\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    reported = true;
  }
  EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace kez::test
