// Stream translation by the built binary: real files, devices and pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace kez::test {
namespace {

// Runs the built kez binary in a scratch directory on files, links, devices, pipes and closed
// descriptors, and checks the bytes it leaves behind. Every test starts from the same small
// language file and the text below, passes the options in the order under test, then compares
// standard output, standard error, the files written and the exit status. The expected text
// follows one rule throughout: a translated word is followed by a space, CR LF becomes a line
// feed, and the end of the text adds a line feed of its own.
const std::string kIn = "hello friend\r\nfriend";
// The second "friend" has no line feed in the input yet gets one here. An input that does end in
// one therefore shows an extra empty line: "hello\n" gives "neke \n\n".
const std::string kInTranslated = "neke zaka \nzaka \n";

class StreamE2eTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a test may overwrite or rename these files
  // without disturbing another.
  void SetUp() override {
    dir.write("kez.lng", kLng);
    dir.write("in", kIn);
  }
  ScratchDir dir;
};

TEST_F(StreamE2eTest, FileToFileAndStandardInputToStandardOutput) {
  Stdin in;
  in.text = "friend\nhello";
  Result r = run_kez(dir.path(), {"-q", "-o", "out", "-i", "in", "-i", "-"}, in);
  EXPECT_EQ(r.out, kHead + "zaka \nneke \n" + kSep);
  EXPECT_EQ(dir.read("out"), kInTranslated);
  EXPECT_EQ(r.status, 0);
}

// A regular file of many chunks is translated on every CPU the run may use,
// with the bytes the one-thread way (standard input) gives: CR LF, a Ctrl-Z
// and a last line without a line feed included, to a file and to standard
// output.
TEST_F(StreamE2eTest, LargeFileOnEveryCoreAsOnOne) {
  std::string text;
  // Two turns in three add 13 bytes and the third adds 7, about 1.32 million bytes before line
  // ends. Every seventh turn ends a line, with CR LF when i is odd (7, 21) and a bare line feed
  // when it is even (0, 14).
  for (int i = 0; i < 120000; ++i) {
    text += i % 3 ? "hello friend " : "wordy, ";
    if (i % 7 == 0) text += i % 2 ? "\r\n" : "\n";
  }
  // The space after \x1a also ends the hex escape; a hex digit there would be taken into it.
  text += "friend\x1a hello after the end\n";
  dir.write("big", text);
  Stdin piped;
  piped.from_path = dir.file("big");
  const Result one = run_kez(dir.path(), {"-q", "-o", "one", "-i", "-"}, piped);
  const Result all = run_kez(dir.path(), {"-q", "-o", "all", "-i", "big"});
  // Fatal, because the run through standard input is the yardstick for all the comparisons that
  // follow.
  ASSERT_EQ(one.status, 0);
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.out, one.out);
  EXPECT_EQ(dir.read("all"), dir.read("one"));
  const std::string translated = dir.read("all");
  EXPECT_GT(translated.size(), std::size_t{1} << 20);
  EXPECT_TRUE(translated.ends_with("zaka \n")) << "the end of the text is its Ctrl-Z";
  const Result to_stdout = run_kez(dir.path(), {"-q", "-i", "big"});
  EXPECT_EQ(to_stdout.out, kHead + dir.read("one") + kSep);
}

TEST_F(StreamE2eTest, OutputFileThatIsTheInputIsLeftAlone) {
  // A hard link gives one file two names, so comparing names would miss that "alias" is "in".
  ASSERT_EQ(::link(dir.file("in").c_str(), dir.file("alias").c_str()), 0);
  const std::string refused = "error - OUTPUT: in is the input file\n";
  struct Case {
    std::vector<std::string> args;
    bool stdin_from_in;
    std::string shown;  // what comes before the translation
  } cases[] = {
      {{"-o", "in", "-i", "in"}, false, refused},
      {{"-o", "alias", "-i", "in"}, false, "error - OUTPUT: alias is the input file\n"},
      {{"-o", "in", "-i", "-"}, true, refused},
      {{"-o", "in", "-i", "missing"},
       true,
       refused + "error - INPUT: missing not opened\n"},
  };
  // With its output file refused, the run still translates, to standard output, and ends with
  // status 1. In the last case "missing" falls back to standard input, which is "in", so the
  // refusal comes first and the unopened input second.
  for (const Case& c : cases) {
    Stdin in;
    if (c.stdin_from_in) in.from_path = dir.file("in");
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = run_kez(dir.path(), args, in);
    EXPECT_EQ(r.out, kHead + c.shown + kInTranslated + kSep) << c.args[1];
    EXPECT_EQ(dir.read("in"), kIn) << c.args[1];
    EXPECT_EQ(r.status, 1) << c.args[1];
  }

  // Devices are never the same file.
  Stdin null;
  null.from_path = "/dev/null";
  Result r = run_kez(dir.path(), {"-q", "-o", "/dev/null", "-i", "-"}, null);
  EXPECT_EQ(r.out, kHead + kSep);
  EXPECT_EQ(r.status, 0);
}

TEST_F(StreamE2eTest, OutputFileIsEmptiedWhenTakenUpOrGivenUp) {
  // 55 bytes against the 17 of the translation, so a file overwritten without being emptied would
  // show a leftover tail.
  const std::string old = "what the file held before, longer than the translation\n";
  for (const char* name : {"a", "b", "c"}) dir.write(name, old);
  // "a" is given up for "b"; "c" is never taken up; "nodir/x" cannot be opened.
  Result r = run_kez(dir.path(), {"-q", "-o", "a", "-o", "b", "-i", "in", "-o", "c"});
  EXPECT_EQ(r.out, kHead + kSep);
  EXPECT_EQ(dir.read("a"), "");
  EXPECT_EQ(dir.read("b"), kInTranslated);
  EXPECT_EQ(dir.read("c"), "");
  EXPECT_EQ(r.status, 0);

  dir.write("a", old);
  // "a" is already given up when "nodir/x" fails to open, so the translation goes to standard
  // output and not back to "a".
  r = run_kez(dir.path(), {"-q", "-o", "a", "-o", "nodir/x", "-i", "in"});
  EXPECT_EQ(r.out, kHead + "error - OUTPUT: nodir/x not opened\n" + kInTranslated + kSep);
  EXPECT_EQ(dir.read("a"), "");
  EXPECT_EQ(r.status, 1);
}

// Standard output is appended to "in" itself. Reading "in" would then feed the run its own output,
// so that input is skipped and the messages are expected on standard error.
TEST_F(StreamE2eTest, StandardOutputThatIsTheInputTakesNothingOfIt) {
  dir.write("other", "friend\n");
  const std::string said = "error - INPUT: in is the output file\n";
  struct Case {
    std::vector<std::string> args;
    bool stdin_from_in;
    std::string err;
  } cases[] = {
      {{"-i", "in"}, false, said},
      {{"-o", "-", "-i", "in"}, false, said},
      {{"-o", "in", "-i", "in"}, false, "error - OUTPUT: in is the input file\n" + said},
      {{"-i", "-"}, true, "error - INPUT: - is the output file\n"},
      {{"-i", "missing"},
       true,
       "error - INPUT: missing not opened\nerror - INPUT: missing is the output file\n"},
  };
  for (const Case& c : cases) {
    // Each run appends to "in", so it is written afresh for every case.
    dir.write("in", kIn);
    Stdin in;
    if (c.stdin_from_in) in.from_path = dir.file("in");
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-i", "other"});  // a later input is translated
    // The size limit of 1 MB stops a run that does read its own output from filling the disk.
    Result r = run_kez(dir.path(), args, in, dir.file("in"),
                       RunOptions{.append = true, .file_size_limit = 1u << 20});
    EXPECT_EQ(r.err, c.err) << c.args.back();
    EXPECT_EQ(dir.read("in"), kIn + kHead + "zaka \n\n" + kSep) << c.args.back();
    EXPECT_EQ(r.status, 1) << c.args.back();
  }
}

TEST_F(StreamE2eTest, WordTooLongToMatchIsStreamedNotHeld) {
  if (kUnderSanitizer) GTEST_SKIP() << kNoLimitUnderSanitizer;
  // "hello ", 300 MB of NUL bytes (a word) and a CR LF, then "friend".
  const std::size_t word = 300u << 20;
  const std::string tail = "\r\nfriend";
  ASSERT_TRUE(sparse_file(dir.file("big"), 6 + word + tail.size(),
                          {{0, "hello "}, {6 + word, tail}}));
  Result r = run_kez(dir.path(), {"-q", "-o", "out", "-i", "big"}, {}, "",
                     RunOptions{.memory_limit = 100u << 20});
  EXPECT_EQ(r.out, kHead + kSep);
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(::stat(dir.file("out").c_str(), &st), 0);
  const std::string end = "] \nzaka \n";
  // "neke [" is 6 bytes, the word 314572800 and the end 9, which makes 314572815.
  EXPECT_EQ(static_cast<std::size_t>(st.st_size), 6 + word + end.size());
  // The explicit length keeps the two NUL bytes; without it the string would stop at the first
  // one.
  EXPECT_EQ(read_at(dir.file("out"), 0, 8), std::string("neke [\0\0", 8));
  EXPECT_EQ(read_at(dir.file("out"), 6 + word - 1, 1 + end.size()),
            std::string(1, '\0') + end);
}

TEST_F(StreamE2eTest, TranslationCutShortByMemoryIsReported) {
  if (kUnderSanitizer) GTEST_SKIP() << kNoLimitUnderSanitizer;
  // A dictionary whose one translation is 100 MB: loaded under this limit,
  // but written out it takes more than is left.
  const std::size_t text = 100u << 20;
  // The opening piece, from the quote before a to the quote that starts the translation, is 6
  // bytes; the closing quote and line feed are the last 2. The gap between them reads as NUL
  // bytes.
  ASSERT_TRUE(sparse_file(dir.file("kez.lng"), 6 + text + 2,
                          {{0, "\"a\", \""}, {6 + text, "\"\n"}}));
  dir.write("in", "a\n");
  const RunOptions limited{.memory_limit = 300u << 20};
  const std::string head = kSep + "reading default dictionary, kez.lng\n1 words read\n";
  dir.write("other.lng", "\"moon\", \"lun\"\n");
  Stdin moon;
  moon.text = "moon\n";
  // The run goes on, here with a smaller dictionary.
  Result r =
      run_kez(dir.path(), {"-q", "-o", "out", "-i", "in", "-f", "other.lng", "-i", "-"},
              moon, "", limited);
  // After the failed write, "lun" appears on standard output: the next input no longer goes to
  // "out".
  EXPECT_EQ(r.out, head + "error - OUTPUT: out not written\n" +
                       "\n--read 1 words from other.lng ----------\nlun \n\n" + kSep);
  EXPECT_EQ(r.status, 1);

  r = run_kez(dir.path(), {"-q", "-i", "in"}, {}, "", limited);
  // Only the head is compared, since part of the translation may have gone out before the failure.
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  EXPECT_EQ(r.err, "error - OUTPUT: standard output not written\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(StreamE2eTest, WhatWasPrintedShowsBeforeStandardInputIsRead) {
  // The missing input falls back to standard input, which waits.
  LiveSession run(dir.path(), {"-e", "-o", "out", "-i", "story.txt"});
  // The child is still waiting for input here, so text held in a buffer until exit would never
  // arrive. The result is what came before the marker.
  EXPECT_EQ(run.read_until("2 words read\n"),
            kSep + "reading default dictionary, kez.lng\n");
  Result r = run.finish();
  EXPECT_EQ(dir.read("out"), "error - INPUT: story.txt not opened\n\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(StreamE2eTest, DirectoryAsInputCountsAsNotOpened) {
  ::mkdir(dir.file("adir").c_str(), 0755);
  Stdin in;
  in.text = "hello\n";
  Result r = run_kez(dir.path(), {"-q", "-i", "adir"}, in);
  EXPECT_EQ(r.out, kHead + "error - INPUT: adir not opened\nneke \n\n" + kSep);
  EXPECT_EQ(r.status, 1);
}

// Unlike a directory named with -i, this one is already open and fails only when read. The text
// counts as empty, which still gives its one line feed.
TEST_F(StreamE2eTest, StandardInputFromADirectoryEndsAtOnce) {
  Stdin in;
  in.from_path = dir.path();
  Result r = run_kez(dir.path(), {"-q", "-i", "-"}, in);
  EXPECT_EQ(r.out, kHead + "\n" + kSep);
  EXPECT_EQ(r.err, "error - INPUT: standard input not read\n");
  EXPECT_EQ(r.status, 1);
}

// /dev/full opens normally and fails each write for lack of space, so the error can only show once
// the translation is written out.
TEST_F(StreamE2eTest, FullOutputDeviceIsReportedOnce) {
  Result r = run_kez(dir.path(), {"-q", "-o", "/dev/full", "-i", "in"});
  EXPECT_EQ(r.out, kHead + "error - OUTPUT: /dev/full not written\n" + kSep);
  EXPECT_EQ(r.status, 1);
}

TEST_F(StreamE2eTest, MegabyteLineThroughAPipe) {
  std::string word(1'000'000, 'x');
  Stdin in;
  in.text = "hello " + word + " friend\n";
  Result r = run_kez(dir.path(), {"-q", "-i", "-"}, in);
  EXPECT_EQ(r.out, kHead + "neke [" + word + "] zaka \n\n" + kSep);
}

// POSIX gives a newly opened file the lowest free number. With 0 closed, a language file could
// become standard input, and with 1 closed, "out" could receive what is printed.
TEST_F(StreamE2eTest, ClosedStandardStreamsTakeNoFileNumbers) {
  dir.write("other.lng", "\"moon\", \"lun\"\n");
  Stdin closed;
  closed.closed = true;
  // A closed standard input fails its reads; a second "-i -" reads nothing.
  Result r = run_kez(dir.path(), {"-q", "-f", "other.lng", "-i", "-", "moon", "-i", "-"},
                     closed);
  // The first "-i -" gives the line feed of an empty text, the argument moon gives "lun ", and the
  // second "-i -" adds neither text nor another error.
  EXPECT_EQ(r.out, kHead + "\n--read 1 words from other.lng ----------\n\nlun " + kSep);
  EXPECT_EQ(r.err, "error - INPUT: standard input not read\n");
  EXPECT_EQ(r.status, 1);

  r = run_kez(dir.path(), {"-q", "-o", "out", "-i", "in"}, {}, kClosed);
  // Just the translation: a heading in "out" would mean that it had taken the number of standard
  // output.
  EXPECT_EQ(dir.read("out"), "neke zaka \nzaka \n");
  EXPECT_EQ(r.err, "error - OUTPUT: standard output not written\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace kez::test
