// The built binary run without arguments, its standard input piped in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/texts.h"
#include "e2e_support.h"
#include "interactive/panel.h"

namespace kez::test {
namespace {

const std::string kCrLfLng = "\"hello\", \"neke\"\n\"friend\", \"zaka\"\r\n";

const std::string kIntro =
    "reading default dictionary, kez.lng\n2 words read\n"
    "   commandline input \"kez -e word word2 word3\"\n\ttranslates FROM english\n\n"
    "   commandline input \"kez -g word word2 word3\"\n\ttranslates FROM galactic\n\n"
    "   commandline input \"kez -f vulcan.lng word ..\"\n"
    "\treads vulcan file and translate FROM english\n\n" +
    std::string(usage_text());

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
  ScratchDir dir;
};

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
  EXPECT_EQ(dir.read("kez.lng"), kCrLfLng);
}

TEST_F(PromptE2eTest, LastLineWithoutLineFeed) {
  Result r = piped("+sun tor");
  EXPECT_EQ(r.out, kIntro + kPrompt + "\nadded sun/tor - dictionary now has 3 words\n\n" +
                       banner_text());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("temp.lng"),
            "\"hello\", \"neke\"\n\"friend\", \"zaka\"\n\"sun\", \"tor\"\n");

  r = piped("hello");
  EXPECT_EQ(r.out, kIntro + kPrompt + "\t>> neke \n" + banner_text());
}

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

TEST_F(PromptE2eTest, LongLineInOnePiece) {
  const std::string word(100'000, 'q');
  Result r = piped(word + "\n");
  EXPECT_EQ(r.out, kIntro + kPrompt + "\t>> [" + word + "] \n" + kPrompt + banner_text());
}

}  // namespace
}  // namespace kez::test
