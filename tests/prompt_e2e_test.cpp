// The built binary run without arguments, its standard input piped in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "interactive/panel.h"
#include "texts/texts.h"

namespace kez::test {
namespace {

// The first line ends in a bare line feed and the second in CR LF, so a load must cope with both.
// Saved tables are expected with bare line feeds, which shows that a save writes the pairs anew
// instead of copying this text.
const std::string kCrLfLng = "\"hello\", \"neke\"\n\"friend\", \"zaka\"\r\n";

/// What a session prints after the default dictionary's report, before its
/// first prompt.
const std::string kHintsAndSummary =
    "   commandline input \"kez -e word word2 word3\"\n\ttranslates FROM english\n\n"
    "   commandline input \"kez -g word word2 word3\"\n\ttranslates FROM galactic\n\n"
    "   commandline input \"kez -f vulcan.lng word ..\"\n"
    "\treads vulcan file and translate FROM english\n\n" +
    std::string(usage_text());

// Built from `kHintsAndSummary`, so it has to stay below it: constants in one source file are
// initialised in order of definition.
const std::string kIntro =
    "reading default dictionary, kez.lng\n2 words read\n" + kHintsAndSummary;

class PromptE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("kez.lng", kCrLfLng); }
  Result run(const Stdin& in) { return run_kez(dir.path(), {}, in); }
  /// Runs with `text` piped to standard input.
  Result piped(const std::string& text) {
    Stdin in;
    in.text = text;
    return run(in);
  }
  // GoogleTest builds a new fixture for each test, so a `temp.lng` saved by one test isn't seen by
  // the next. Runs within one test do share the directory.
  ScratchDir dir;
};

// Eight prompts answer nine input lines, because `*quit` ends the session before the last `hello`
// is acted upon. `zaka` turns from a translated word into a bracketed one after `!` leaves
// automatic mode for English input.
TEST_F(PromptE2eTest, SessionFromAPipe) {
  Result r =
      piped("hello friend\n=\n!\nhello zaka\n+sun tor\n*lcars\nsun\n*quit\nhello\n");
  EXPECT_EQ(r.out,
            kIntro + kPrompt + "\t>> neke zaka \n" + kPrompt +
                "MODE: Automatic (english/galactic) input.\n" + kPrompt +
                "now english input.\n" + kPrompt + "\t>> neke [zaka] \n" + kPrompt +
                "\nadded sun/tor - dictionary now has 3 words\n\n" + kPrompt +
                panel_text("", "", "kez.lng", Mode::english, Case::respect) + kPrompt +
                panel_text("sun", "tor ", "kez.lng", Mode::english, Case::respect) +
                kPrompt + banner_text());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("temp.lng"),
            "\"hello\", \"neke\"\n\"friend\", \"zaka\"\n\"sun\", \"tor\"\n");
  // The addition goes to `temp.lng` alone; the default dictionary keeps its bytes, CR LF included.
  EXPECT_EQ(dir.read("kez.lng"), kCrLfLng);
}

// An unterminated last line is acted upon and the banner follows with no further prompt, unlike
// input that ends in a line feed.
TEST_F(PromptE2eTest, LastLineWithoutLineFeed) {
  Result r = piped("+sun tor");
  EXPECT_EQ(r.out, kIntro + kPrompt + "\nadded sun/tor - dictionary now has 3 words\n\n" +
                       banner_text());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("temp.lng"),
            "\"hello\", \"neke\"\n\"friend\", \"zaka\"\n\"sun\", \"tor\"\n");

  // The same directory now holds a `temp.lng` of three pairs, yet the introduction still reports
  // two words: a new session starts from `kez.lng`, not from the scratch file.
  r = piped("hello");
  EXPECT_EQ(r.out, kIntro + kPrompt + "\t>> neke \n" + banner_text());
}

// Both inputs fail at the first read, so one prompt is printed before the banner. The status 1 and
// the message tell this apart from an ordinary end of input.
TEST_F(PromptE2eTest, UnreadableOrClosedStandardInputEndsTheSession) {
  Stdin directory;
  directory.from_path = dir.path();
  Stdin closed;
  closed.closed = true;
  for (const Stdin& in : {directory, closed}) {
    const std::string what = in.closed ? "closed" : "a directory";
    Result r = run(in);
    EXPECT_EQ(r.out, kIntro + kPrompt + banner_text()) << what;
    EXPECT_EQ(r.err, "error - INPUT: standard input not read\n") << what;
    EXPECT_EQ(r.status, 1) << what;
  }
}

// A single pair of brackets around all 100,000 characters shows that the word isn't split where a
// read buffer ends.
TEST_F(PromptE2eTest, LongLineInOnePiece) {
  const std::string word(100'000, 'q');
  Result r = piped(word + "\n");
  EXPECT_EQ(r.out, kIntro + kPrompt + "\t>> [" + word + "] \n" + kPrompt + banner_text());
}

// The add command's notes go to standard error after its reply; what it
// prints on standard output is the same with them as without.
TEST_F(PromptE2eTest, AddNotesIgnoredWordsAndAPairThatNeverWins) {
  // All three pairs are added, so the counts run 3, 4, 5, and the status stays 0 because a note is
  // no failure.
  Result r = piped("+ice cream glace\n+hello zzz\n+sun tor\n");
  EXPECT_EQ(r.out, kIntro + kPrompt +
                       "\nadded ice/cream - dictionary now has 3 words\n\n" + kPrompt +
                       "\nadded hello/zzz - dictionary now has 4 words\n\n" + kPrompt +
                       "\nadded sun/tor - dictionary now has 5 words\n\n" + kPrompt +
                       banner_text());
  EXPECT_EQ(r.err,
            "note - glace ignored: a pair is two words\n"
            "note - hello already has a partner: the earlier pair wins\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("temp.lng"),
            "\"hello\", \"neke\"\n\"friend\", \"zaka\"\n\"ice\", \"cream\"\n"
            "\"hello\", \"zzz\"\n\"sun\", \"tor\"\n");
}

// Installed, a session in a directory without kez.lng starts from the
// sample, names it, and shows it as the panel's file.
TEST_F(PromptE2eTest, InstalledSampleWhereThereIsNoKezLng) {
  const Installation installed(kez_binary(), "\"hello\", \"installed\"\n");
  // A directory of its own is needed, since the fixture's `dir` already has a `kez.lng` that would
  // be found first.
  ScratchDir here;
  Stdin in;
  in.text = "hello\n*lcars\n";
  const Result r = run_kez(here.path(), {}, in, "", {.program = installed.program()});
  EXPECT_EQ(r.out,
            "reading default dictionary, " + installed.sample() + "\n1 words read\n" +
                kHintsAndSummary + kPrompt + "\t>> installed \n" + kPrompt +
                panel_text("", "", installed.sample(), Mode::automatic, Case::respect) +
                kPrompt + banner_text());
  EXPECT_EQ(r.status, 0);
  // With a kez.lng here, everything is as before.
  here.write("kez.lng", kCrLfLng);
  // Same program and same input; only the new local file differs, so the changed answer from
  // `installed` to `neke` comes from that file taking precedence.
  const Result local = run_kez(here.path(), {}, in, "", {.program = installed.program()});
  EXPECT_EQ(local.out, kIntro + kPrompt + "\t>> neke \n" + kPrompt +
                           panel_text("", "", "kez.lng", Mode::automatic, Case::respect) +
                           kPrompt + banner_text());
}

}  // namespace
}  // namespace kez::test
