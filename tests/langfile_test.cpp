/*
 * Checks the parsing and formatting of a single pair, then whole loads and writes of language
 * files on the real disk. Loads start from a file with chosen bytes and compare the table, the
 * count, the status and the truncation flag with what those bytes should give. Read sizes and read
 * errors are set through a `FaultFileSystem` laid over the POSIX one, and an independent plain
 * reader supplies the expected pairs for the harder texts. Write tests look at the resulting file
 * and at the directory listing, where a leftover temporary file would show up.
 */
#include "core/langfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus_texts.h"
#include "doubles/fault_file_system.h"
#include "oracle/plain_language_file.h"
#include "scratch_dir.h"

namespace kez {
namespace {

using test::InScratchDir;

// Copies the words, English first and in table order, into standard pairs that EXPECT_EQ can
// compare as one value. The result owns its strings, so it stays valid when the table is loaded
// again.
std::vector<std::pair<std::string, std::string>> pairs_of(const Dictionary& dict) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Pair& p : dict.pairs()) out.emplace_back(p.english, p.galactic);
  return out;
}

// A pair is the text between quotes one and two and between quotes three and four; what lies
// before, between or after them is ignored. The four must come before the first line feed: `"a",
// "b` has three when its line ends, so the quotes of the next line do not complete it.
TEST(ParsePairTest, LooksOnlyAtTheFirstFourQuotes) {
  struct Case {
    std::string line;
    bool ok;
    std::string english, galactic;
  };
  const std::vector<Case> cases = {
      {R"("sun", "tor")", true, "sun", "tor"},
      {R"("sun","tor")", true, "sun", "tor"},
      {R"("sun" "tor")", true, "sun", "tor"},
      {R"(lead "sun" junk "tor" tail "more" "x")", true, "sun", "tor"},
      {R"("", "")", true, "", ""},
      {R"("big sun", "tor vel")", true, "big sun", "tor vel"},
      {"\"a\tb\", \"\x80\xff\"", true, "a\tb", "\x80\xff"},
      {"", false, "", ""},
      {R"("sun", "tor)", false, "", ""},
      {R"(no quotes at all)", false, "", ""},
      {"\"a\", \"b\n\"c\", \"d\"", false, "", ""},
      {"\"a\", \"b\"\n\"c\", \"d\"", true, "a", "b"},
  };
  for (const Case& c : cases) {
    auto pair = parse_pair(c.line);
    ASSERT_EQ(pair.has_value(), c.ok) << c.line;
    // A rejected line gives an empty optional, which the comparisons below must not dereference.
    if (!c.ok) continue;
    EXPECT_EQ(pair->english, c.english) << c.line;
    EXPECT_EQ(pair->galactic, c.galactic) << c.line;
  }
}

// An empty word still gets its two quotes, so the line keeps the four that `parse_pair` needs.
TEST(FormatPairTest, WritesTheStoredForm) {
  EXPECT_EQ(format_pair({"sun", "tor"}), "\"sun\", \"tor\"\n");
  EXPECT_EQ(format_pair({"", ""}), "\"\", \"\"\n");
}

// googletest builds a new fixture for each test, so the table starts empty and files from one test
// are not seen by the next. Bare names reach the scratch directory, which is the working directory
// while `dir` lives.
class LangFileTest : public ::testing::Test {
 protected:
  InScratchDir dir;
  Dictionary dict;
};

TEST_F(LangFileTest, ReadsPairsInOrderSkippingLinesWithoutFourQuotes) {
  dir.write("a.lng",
            "\"sun\", \"tor\"\r\n"
            "\n"
            "garbage line\n"
            "\"only\" two quotes\n"
            "\"moon\",\"vel\" trailing \"words\"\n"
            "\"big sun\", \"\"\n"
            "\"sun\", \"zor\"");  // a last line without a line feed counts
  FileReport r = load_language_file(posix_file_system(), dict, "a.lng");
  EXPECT_TRUE(r.ok());
  // Seven lines, of which the blank one, the one without quotes and the one with two quotes give
  // nothing. The carriage return after "tor" lies past the fourth quote and joins no word, and the
  // second "sun" is kept as a pair of its own.
  EXPECT_EQ(r.count, 4);
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(
      pairs_of(dict),
      (std::vector<P>{{"sun", "tor"}, {"moon", "vel"}, {"big sun", ""}, {"sun", "zor"}}));
}

TEST_F(LangFileTest, CtrlZEndsTheFileAndNulIsAWordByte) {
  // The explicit length is needed because a string built from the bare literal would end at the
  // NUL inside the first word. The pair after the Ctrl-Z is whole, yet must not count.
  dir.write("a.lng", std::string("\"a\0b\", \"x\"\n\"c\", \"d\"\x1a\"e\", \"f\"\n", 30));
  EXPECT_EQ(load_language_file(posix_file_system(), dict, "a.lng").count, 2);
  EXPECT_EQ(dict.pairs()[0].english, std::string("a\0b", 3));
  EXPECT_EQ(dict.pairs()[1].galactic, "d");
}

// Reads of any size, down to a byte, cut the texts, their quotes, carriage
// returns and Ctrl-Z at every place; the pairs are those of the whole text
// read at once, for tricky lines and for the fuzz corpus.
TEST_F(LangFileTest, ReadsOfAnySizeGiveThePairsOfThePlainReading) {
  std::vector<std::string> texts = {
      "\"sun\", \"tor\"\n\"moon\",\"vel\" tail \"x\" \"y\"\r\n\"last\" \"one\"",
      "\"\"\"\"\n\"\"\"\"\"\"\"\"\n\"\"\"\n\"a\"\"b\"",
      "\"a\rb\", \"\rc\r\"\r\r\n\"d\", \"e\r\n\"f\", \"g\"\r",
      "\"a\" \"b\n\"c\n\", \"d\"\n\"e\", \"f\"\n\n\n",
      std::string("\"n\0l\", \"\0\"\0\n\0\"x\"\0\"y\"\n", 22),
      "\"a\", \"b\x1a\", \"c\"\n\"d\", \"e\"\n",
      "\"a\", \"b\"\n\"c\", \"d\"\x1a\"e\", \"f\"\n",
      "\"" + std::string(100'000, 'x') + "\", \"" + std::string(70'000, 'y') + "\"" +
          std::string(70'000, 'z') + "\n\"k\", \"v\"\n" + std::string(140'000, 'j') +
          "\n\"" + std::string(66'000, 'e') + "\"" + std::string(66'000, ' ') + "\"g\"",
  };
  const std::vector<std::string> corpus =
      test::corpus_texts(std::filesystem::path(KEZ_FUZZ_CORPUS) / "langfile");
  // With an empty corpus the test would still pass on the handwritten texts alone, so the loss has
  // to be reported here.
  EXPECT_FALSE(corpus.empty());
  texts.insert(texts.end(), corpus.begin(), corpus.end());
  for (std::size_t t = 0; t < texts.size(); ++t) {
    dir.write("a.lng", texts[t]);
    std::vector<std::pair<std::string, std::string>> want;
    for (const oracle::Pair& p : oracle::language_file_pairs(texts[t]))
      want.emplace_back(p.english, p.galactic);
    // A piece of one byte puts a read boundary between all neighbouring bytes; 1 << 20 bytes is
    // more than the longest handwritten text, about 512,000 bytes, so that text can come in one
    // read.
    for (const std::size_t piece : {1, 2, 3, 4, 5, 7, 16, 1000, 1 << 20}) {
      FileFaults faults;
      faults.read_piece = piece;
      FaultFileSystem fs(posix_file_system(), faults);
      // The table is not cleared between rounds: the comparison below holds only because a load
      // replaces what the table had.
      const FileReport r = load_language_file(fs, dict, "a.lng");
      EXPECT_TRUE(r.ok());
      EXPECT_EQ(r.count, static_cast<int>(want.size()));
      ASSERT_EQ(pairs_of(dict), want) << "text " << t << " in reads of " << piece;
    }
  }
}

// A read that fails empties the table, however far the load had come; after
// the table fills, the file is read to the end of the line of the pair that
// did not fit, and no further.
TEST_F(LangFileTest, FailedReadEmptiesTheTable) {
  std::string full;
  for (int i = 0; i < Dictionary::kMaxPairs; ++i)
    full += "\"e" + std::to_string(i) + "\", \"g\"\n";
  const std::string extra = "\"extra\", \"x\" junk after the pair\n";
  dir.write("big.lng", full + extra + "\"more\", \"y\"\n");
  dir.write("small.lng", "\"a\", \"b\"\n\"c\", \"d\"\x1a\"e\", \"f\"\n");
  struct Case {
    const char* file;
    std::size_t fail_after;
    bool ok;
    int count;
  };
  // Offset of the byte just after the extra pair and its space. A failure here comes when the pair
  // is already known not to fit but its line has not ended, and it still empties the table.
  const std::size_t junk = full.size() + extra.find("junk");
  // The extra line is 33 bytes long: a limit of 32 past the full table withholds its line feed and
  // the load fails, while 33 lets it succeed although another pair follows. In the small file the
  // first line takes 9 bytes, so failing after 10 discards a pair already read; the Ctrl-Z is byte
  // 18, so a limit of 21 is never felt.
  const std::vector<Case> cases = {
      {"big.lng", 0, false, 0},
      {"big.lng", 1000, false, 0},
      {"big.lng", junk, false, 0},
      {"big.lng", full.size() + extra.size() - 1, false, 0},
      {"big.lng", full.size() + extra.size(), true, Dictionary::kMaxPairs},
      {"small.lng", 5, false, 0},
      {"small.lng", 10, false, 0},
      {"small.lng", 21, true, 2},  // up to the Ctrl-Z: nothing more is read
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {1, 1 << 20}) {
      FileFaults faults;
      faults.read_piece = piece;
      faults.fail_read_after_bytes = c.fail_after;
      FaultFileSystem fs(posix_file_system(), faults);
      // Leaves something in the table, so that a size of 0 after a failed load shows it was
      // emptied and not just left alone.
      dict.append("old", "pair");
      const FileReport r = load_language_file(fs, dict, c.file);
      SCOPED_TRACE(std::string(c.file) + " failing after " +
                   std::to_string(c.fail_after) + " bytes, reads of " +
                   std::to_string(piece));
      EXPECT_EQ(r.ok(), c.ok);
      EXPECT_EQ(r.count, c.count);
      EXPECT_EQ(dict.size(), c.count);
      EXPECT_EQ(r.status.code(), c.ok ? 0 : EIO);
      // The one case that fills the table also has a pair left over, so a full count and
      // truncation coincide here; a table filled exactly is not truncated.
      EXPECT_EQ(r.truncated, c.count == Dictionary::kMaxPairs);
    }
  }
}

TEST_F(LangFileTest, EmptyFileLoadsNothing) {
  dir.write("empty.lng", "");
  dict.append("old", "pair");
  FileReport r = load_language_file(posix_file_system(), dict, "empty.lng");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(dict.size(), 0);
}

// The empty name becomes "./", a directory, and so gives the same error as "adir". The name of
// 5000 bytes is longer than the system takes, and the one with a NUL is refused as invalid instead
// of being cut to "a".
TEST_F(LangFileTest, UnreadableFilesEmptyTheTable) {
  ::mkdir("adir", 0755);
  // Each with the system's reason.
  const std::vector<std::pair<std::string, int>> cases = {
      {"missing.lng", ENOENT},
      {"adir", EISDIR},
      {"", EISDIR},
      {std::string(5000, 'n'), ENAMETOOLONG},
      {std::string("a\0b", 3), EINVAL}};
  for (const auto& [name, error] : cases) {
    dict.clear();
    dict.append("old", "pair");
    FileReport r = load_language_file(posix_file_system(), dict, name);
    // Cuts the name so that the 5000-byte one does not flood the failure message.
    EXPECT_FALSE(r.ok()) << name.substr(0, 20);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.status.code(), error) << name.substr(0, 20);
    EXPECT_EQ(dict.size(), 0);
  }
}

// A full table alone does not mean truncation: a further complete pair must follow. Blank lines,
// junk and a line with three quotes after the last pair that fits leave the flag false.
TEST_F(LangFileTest, LoadStopsAtTheCapAndTellsWhetherAPairWasLeft) {
  std::string full;
  for (int i = 0; i < Dictionary::kMaxPairs; ++i)
    full += "\"e" + std::to_string(i) + "\", \"g\"\n";
  struct Case {
    const char* name;
    std::string rest;
    bool truncated;
  };
  const std::vector<Case> cases = {
      {"exactly full", "", false},
      {"lines without a pair", "\n\"one\" quote pair\njunk\n\"\"\"", false},
      {"one more pair", "\"extra\", \"x\"\n", true},
      {"a pair after junk", "junk\n\n\"a\", \"b\"", true},
      {"many more", full, true},
  };
  for (const Case& c : cases) {
    dir.write("big.lng", full + c.rest);
    FileReport r = load_language_file(posix_file_system(), dict, "big.lng");
    EXPECT_TRUE(r.ok()) << c.name;
    EXPECT_EQ(r.count, Dictionary::kMaxPairs) << c.name;
    EXPECT_EQ(r.truncated, c.truncated) << c.name;
    // The cap keeps the first pairs of the file: numbering starts at 0, so the last of 8000 is
    // "e7999".
    EXPECT_EQ(dict.pairs().back().english, "e7999") << c.name;
  }
  dir.write("small.lng", "\"a\", \"b\"\n");
  EXPECT_FALSE(load_language_file(posix_file_system(), dict, "small.lng").truncated);
}

// A table made without a cap takes the whole file.
TEST_F(LangFileTest, UnboundedTableLoadsEveryPair) {
  std::string lines;
  for (int i = 0; i < Dictionary::kMaxPairs + 500; ++i)
    lines += "\"e" + std::to_string(i) + "\", \"g\"\n";
  dir.write("big.lng", lines);
  Dictionary unbounded(Dictionary::kUnbounded);
  const FileReport r = load_language_file(posix_file_system(), unbounded, "big.lng");
  EXPECT_TRUE(r.ok());
  EXPECT_FALSE(r.truncated);
  EXPECT_EQ(r.count, Dictionary::kMaxPairs + 500);
  EXPECT_EQ(unbounded.pairs().back().english, "e8499");
}

TEST_F(LangFileTest, SecondLoadReplacesTheFirst) {
  dir.write("a.lng", "\"a\", \"1\"\n\"b\", \"2\"\n");
  dir.write("b.lng", "\"c\", \"3\"\n");
  load_language_file(posix_file_system(), dict, "a.lng");
  EXPECT_EQ(load_language_file(posix_file_system(), dict, "b.lng").count, 1);
  EXPECT_EQ(dict.pairs()[0].english, "c");
}

// The words hold tabs, carriage returns, NUL and high bytes, and one line runs past 200,000 bytes.
// None holds a quote, a line feed or a Ctrl-Z, which the reader takes as the end of a word, a line
// or the file. Empty and repeated pairs must survive too.
TEST_F(LangFileTest, WriteThenReadGivesTheSamePairs) {
  const std::string huge(100'000, 'h');
  dict.append("sun", "tor");
  dict.append("", "");
  dict.append("big sun", "a\tb\rc");
  dict.append(huge, huge + "g");
  dict.append(std::string("n\0l", 3), "\x80\xff");
  dict.append("sun", "vel");
  FileReport w = write_language_file(posix_file_system(), dict, "out.lng");
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(w.count, 6);
  Dictionary back;
  EXPECT_EQ(load_language_file(posix_file_system(), back, "out.lng").count, 6);
  EXPECT_EQ(pairs_of(back), pairs_of(dict));
}

TEST_F(LangFileTest, EmptyTableWritesEmptyFile) {
  FileReport w = write_language_file(posix_file_system(), dict, "none.lng");
  // A failed write also reports a count of 0, so for an empty table only the status tells success
  // from failure.
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(w.count, 0);
  EXPECT_TRUE(dir.exists("none.lng"));
  EXPECT_EQ(dir.read("none.lng"), "");
}

TEST_F(LangFileTest, ReplaceKeepsModeAndLeavesNoTemporaryFile) {
  dir.write("keep.lng", "old\n");
  ::chmod("keep.lng", 0640);
  dict.append("a", "b");
  EXPECT_EQ(write_language_file(posix_file_system(), dict, "keep.lng").count, 1);
  EXPECT_EQ(dir.read("keep.lng"), "\"a\", \"b\"\n");
  struct stat st;
  ASSERT_EQ(::stat("keep.lng", &st), 0);
  // The mask drops the file type but keeps the set-id and sticky bits, so a stray one of those
  // would fail the test too.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"keep.lng"});
}

TEST_F(LangFileTest, NewFileGetsTheCreationMode) {
  // The umask belongs to the whole process, so it is fixed for a known result, 0666 without 022
  // being 0644, and put back before the first ASSERT, which could leave the test early.
  mode_t old = ::umask(022);
  dict.append("a", "b");
  write_language_file(posix_file_system(), dict, "new.lng");
  ::umask(old);
  struct stat st;
  ASSERT_EQ(::stat("new.lng", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(LangFileTest, FailedWritesReportZero) {
  dict.append("a", "b");
  ::mkdir("adir", 0755);
  // These fail at different points: a directory cannot be opened for writing, a missing parent
  // leaves nowhere to create the file, and /dev/full opens but refuses the bytes. The run of "../"
  // reaches the root from the scratch directory, as ".." at the root stays there.
  for (const std::string name :
       {"", "adir", "no/such/dir.lng", "../../../../../../../../../../../dev/full",
        "/dev/full", "/no/such/dir.lng"}) {
    FileReport w = write_language_file(posix_file_system(), dict, name);
    EXPECT_FALSE(w.ok()) << name;
    EXPECT_EQ(w.count, 0) << name;
  }
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"adir"}));
}

// Only a leading slash makes a name absolute, so " /b.lng" with its space counts as relative.
// Names are joined as they are, without tidying "..", or a double slash.
TEST(LanguagePathTest, AbsoluteNamesStandOthersAreInTheCurrentDirectory) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"kez.lng", "./kez.lng"},
      {"a/b.lng", "./a/b.lng"},
      {"../b.lng", "./../b.lng"},
      {"", "./"},
      {" /b.lng", "./ /b.lng"},
      {"/a/b.lng", "/a/b.lng"},
      {"/", "/"},
      {"//b.lng", "//b.lng"},
  };
  for (const auto& [name, path] : cases) EXPECT_EQ(language_path(name), path) << name;
}

TEST_F(LangFileTest, AbsoluteNameReadsAndWritesTheFileItNames) {
  const std::string name = std::filesystem::current_path().string() + "/abs.lng";
  dict.append("a", "b");
  FileReport w = write_language_file(posix_file_system(), dict, name);
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(w.count, 1);
  EXPECT_EQ(dir.read("abs.lng"), "\"a\", \"b\"\n");
  // Had "./" been put before the absolute name, the path would lead into directories that do not
  // exist below the scratch directory.
  EXPECT_EQ(dir.list(), std::vector<std::string>{"abs.lng"});
  Dictionary back;
  FileReport r = load_language_file(posix_file_system(), back, name);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(back.pairs()[0].galactic, "b");
}

TEST_F(LangFileTest, NonRegularTargetIsWrittenInPlace) {
  dir.write("real.lng", "");
  ASSERT_EQ(::symlink("real.lng", "link.lng"), 0);
  dict.append("a", "b");
  EXPECT_EQ(write_language_file(posix_file_system(), dict, "link.lng").count, 1);
  struct stat st;
  // `lstat` looks at the link itself; `stat` would follow it and report a regular file. A rename
  // over the link's own name would fail here and leave real.lng empty.
  ASSERT_EQ(::lstat("link.lng", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir.read("real.lng"), "\"a\", \"b\"\n");
  EXPECT_EQ(write_language_file(posix_file_system(), dict,
                                "../../../../../../../../../../../dev/null")
                .count,
            1);
  // The count is of pairs written, so a device that keeps nothing still reports 1, by its absolute
  // name as by the relative one.
  EXPECT_EQ(write_language_file(posix_file_system(), dict, "/dev/null").count, 1);
}

}  // namespace
}  // namespace kez
