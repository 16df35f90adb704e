// The built binary at sizes far past the usual: a line and a word of
// 1 000 000 bytes on every road in, language-file lines of 300 MB, a full
// dictionary, and a session of 100 000 commands.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "cli/texts.h"
#include "e2e_support.h"

namespace kez::test {
namespace {

/// The number of times `needle` occurs in `text`.
std::size_t count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size()))
    ++n;
  return n;
}

class SizesE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("kez.lng", kLng); }

  /// Runs kez with `args` and `text` on its standard input, written into a
  /// FIFO by a thread of its own, so that a large input and a large output
  /// flow at the same time.
  Result run_fed(const std::vector<std::string>& args, const std::string& text) {
    ScratchDir pipes;
    const std::string fifo = pipes.file("stdin");
    if (::mkfifo(fifo.c_str(), 0600) != 0) return {};
    ::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
      int fd = ::open(fifo.c_str(), O_WRONLY);
      for (std::size_t at = 0; fd >= 0 && at < text.size();) {
        ssize_t w = ::write(fd, text.data() + at, text.size() - at);
        if (w < 0 && errno != EINTR) break;
        if (w > 0) at += static_cast<std::size_t>(w);
      }
      if (fd >= 0) ::close(fd);
    });
    Stdin in;
    in.from_path = fifo;
    Result r = run_kez(dir.path(), args, in);
    writer.join();
    return r;
  }

  ScratchDir dir;
};

TEST_F(SizesE2eTest, MegabyteLineAndWordOnEveryRoadIn) {
  std::string line, line_out;
  while (line.size() < 1'000'000) {
    line += "hello friend ";
    line_out += "neke zaka ";
  }
  const std::string word(1'000'000, 'q');
  const std::string word_out = "[" + word + "] ";
  struct Text {
    const char* name;
    std::string in, out;
  };
  for (const Text& t : {Text{"line", line, line_out}, Text{"word", word, word_out}}) {
    dir.write("in", t.in + "\n");
    Result file = run_kez(dir.path(), {"-q", "-i", "in"});
    EXPECT_EQ(file.out, kSep + "reading default dictionary, kez.lng\n2 words read\n" +
                            t.out + "\n\n" + kSep)
        << t.name << " from a file";

    Result pipe = run_fed({"-q", "-i", "-"}, t.in + "\n");
    EXPECT_EQ(pipe.out, file.out) << t.name << " from standard input";

    Result session = run_fed({}, t.in + "\n");
    EXPECT_EQ(count(session.out, "\n? \t>> " + t.out + "\n\n? "), 1u)
        << t.name << " in a session";
  }

  // In a language file: a word of a pair, and a line long past its pair.
  dir.write("big.lng", "\"" + word + "\", \"big\"\n\"hello\", \"neke\"" +
                           std::string(1'000'000, ' ') + "\"x\"\n\"friend\", \"zaka\"\n");
  dir.write("in", "friend " + word + " hello\n");
  Result r = run_kez(dir.path(), {"-q", "-f", "big.lng", "-i", "in"});
  EXPECT_EQ(r.out, kSep + "reading default dictionary, kez.lng\n2 words read\n" +
                       "\n--read 3 words from big.lng ----------\nzaka big neke \n\n" +
                       kSep);
  EXPECT_EQ(r.status, 0);
}

TEST_F(SizesE2eTest, FullDictionaryTakesNoMorePairs) {
  std::string lng;
  for (int i = 0; i < 8001; ++i)
    lng += "\"e" + std::to_string(i) + "\", \"g" + std::to_string(i) + "\"\n";
  dir.write("kez.lng", lng);
  Stdin in;
  in.text = "+sun tor\nsun\n";
  Result r = run_kez(dir.path(), {}, in);
  EXPECT_EQ(r.out.find("reading default dictionary, kez.lng\n8000 words read\n"
                       "warning - dictionary is full (8000 words): the rest of kez.lng "
                       "was not read\n"),
            0u);
  EXPECT_EQ(
      count(r.out, "\n? \n\toops - dictionary is full (8000 words)\n\n\n? \t>> [sun] \n"),
      1u);
  EXPECT_FALSE(dir.exists("temp.lng"));
  EXPECT_EQ(r.status, 1) << "the pair left unread";
}

// The memory limits below are on the address space of the whole process.

TEST_F(SizesE2eTest, LanguageFileTooBigForMemoryLoadsNothing) {
  if (kUnderSanitizer) GTEST_SKIP() << kNoLimitUnderSanitizer;
  // One line of 400 MB, with a pair at its end, under a limit of 200 MB.
  const std::size_t size = 400u << 20;
  ASSERT_TRUE(
      sparse_file(dir.file("huge.lng"), size, {{0, "\""}, {size - 8, "\", \"x\"\n"}}));
  dir.write("in", "hello\n");
  const RunOptions limited{.memory_limit = 200u << 20};
  Result r = run_kez(dir.path(), {"-q", "-f", "huge.lng", "-i", "in"}, {}, "", limited);
  EXPECT_EQ(r.out, kSep + "reading default dictionary, kez.lng\n2 words read\n" +
                       "\n--read 0 words from huge.lng ----------\n[hello] \n\n" + kSep);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);

  // At the prompt; then as the default file, which unlike a missing one fails.
  Stdin in;
  in.text = "<huge.lng\nhello\n";
  r = run_kez(dir.path(), {}, in, "", limited);
  EXPECT_EQ(count(r.out,
                  "\n\tREADING \"huge.lng\" for language. 0 words read\n\n"
                  "\n? \t>> [hello] \n"),
            1u);
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(::rename(dir.file("huge.lng").c_str(), dir.file("kez.lng").c_str()), 0);
  r = run_kez(dir.path(), {"-q", "-i", "in"}, {}, "", limited);
  EXPECT_EQ(
      r.out,
      kSep + "reading default dictionary, kez.lng\n0 words read\n[hello] \n\n" + kSep);
  EXPECT_EQ(r.status, 1);
}

TEST_F(SizesE2eTest, LongLinesOfALanguageFileCostOnlyTheirTexts) {
  if (kUnderSanitizer) GTEST_SKIP() << kNoLimitUnderSanitizer;
  // Under a limit of 100 MB: a line of 300 MB without a quote, then one of
  // 300 MB whose pair stands at its start; the pairs around them load.
  const std::size_t size = 300u << 20;
  const std::string last = "\n\"friend\", \"zaka\"\n";
  ASSERT_TRUE(sparse_file(
      dir.file("long.lng"), 2 * size + last.size(),
      {{0, "\"sun\", \"tor\"\n"}, {size, "\n\"hello\", \"neke\""}, {2 * size, last}}));
  dir.write("in", "sun hello friend\n");
  Result r = run_kez(dir.path(), {"-q", "-f", "long.lng", "-i", "in"}, {}, "",
                     RunOptions{.memory_limit = 100u << 20});
  EXPECT_EQ(r.out, kSep + "reading default dictionary, kez.lng\n2 words read\n" +
                       "\n--read 3 words from long.lng ----------\ntor neke zaka \n\n" +
                       kSep);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(SizesE2eTest, WriteCostsLittleMoreThanTheDictionary) {
  if (kUnderSanitizer) GTEST_SKIP() << kNoLimitUnderSanitizer;
  // 128 pairs of 512 KB: a table of 64 MB, under a limit of 150 MB, which a
  // copy of the whole file (64 MB, and more while it grows) would pass.
  const std::size_t text = 512u << 10;
  const std::string tail = "\", \"g\"\n";
  const std::size_t line = 1 + text + tail.size();
  const std::size_t pairs = 128;
  std::vector<std::pair<std::size_t, std::string>> pieces;
  for (std::size_t i = 0; i < pairs; ++i) {
    pieces.emplace_back(i * line, "\"");
    pieces.emplace_back(i * line + 1 + text, tail);
  }
  ASSERT_TRUE(sparse_file(dir.file("kez.lng"), pairs * line, pieces));
  Stdin in;
  in.text = ">out.lng\n";
  Result r = run_kez(dir.path(), {}, in, "", RunOptions{.memory_limit = 150u << 20});
  EXPECT_EQ(count(r.out, "\tWriting \"out.lng\" for language. 128 words written\n"), 1u)
      << r.out.substr(0, 200) << r.err;
  EXPECT_EQ(r.status, 0);
  struct stat st;
  ASSERT_EQ(::stat(dir.file("out.lng").c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::size_t>(st.st_size), pairs * line);
}

TEST_F(SizesE2eTest, SessionOfAHundredThousandCommands) {
  const std::vector<std::string> cycle = {"hello friend", "=",     "!",      "*case",
                                          "HELLO",        "*case", "*lcars", "zaka",
                                          "*lcars",       "?"};
  std::string input = "+sun tor\n";
  for (int i = 1; i < 100'000; ++i) input += cycle[i % cycle.size()] + "\n";
  Result r = run_fed({}, input);
  EXPECT_EQ(count(r.out, "\n? "), 100'001u) << "one prompt per command, and the last";
  EXPECT_TRUE(r.out.ends_with("\n? " + banner_text()));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("temp.lng"), kLng + "\"sun\", \"tor\"\n");
}

}  // namespace
}  // namespace kez::test
