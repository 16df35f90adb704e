/*
 * Tests the language-file code from single lines up to whole files: parsing and formatting one
 * pair, turning a name into a path, and loading and writing tables through the POSIX file system.
 * The file tests share a fixture with a scratch directory and one Dictionary. A test puts bytes on
 * disk or pairs in the table, makes the call, then compares the FileReport with what the table or
 * directory now holds. Checking both matters, since a report could claim success while the data is
 * wrong.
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

#include "scratch_dir.h"

namespace kez {
namespace {

using test::InScratchDir;

// Copies the table's pairs, in slot order, into standard pairs that gtest can compare as whole
// vectors. Duplicates and order therefore count in a comparison.
std::vector<std::pair<std::string, std::string>> pairs_of(const Dictionary& dict) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Pair& p : dict.pairs()) out.emplace_back(p.english, p.galactic);
  return out;
}

TEST(ParsePairTest, LooksOnlyAtTheFirstFourQuotes) {
  struct Case {
    std::string line;
    bool ok;
    std::string english, galactic;
  };
  // The words are whatever stands between quotes one and two and between quotes three and four. In
  // the line with "lead" and "junk" that gives sun and tor, and the quotes after the fourth change
  // nothing. A line with three quotes yields no pair, while two empty words are a valid one.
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
  };
  for (const Case& c : cases) {
    auto pair = parse_pair(c.line);
    ASSERT_EQ(pair.has_value(), c.ok) << c.line;
    // A rejected line has no value, so the word checks below must not dereference it.
    if (!c.ok) continue;
    EXPECT_EQ(pair->english, c.english) << c.line;
    EXPECT_EQ(pair->galactic, c.galactic) << c.line;
  }
}

// The line feed is part of the formatted pair, and empty words keep their quotes, so the result
// still has the four quotes that parse_pair looks for.
TEST(FormatPairTest, WritesTheStoredForm) {
  EXPECT_EQ(format_pair({"sun", "tor"}), "\"sun\", \"tor\"\n");
  EXPECT_EQ(format_pair({"", ""}), "\"\", \"\"\n");
}

class LangFileTest : public ::testing::Test {
 protected:
  // Tests pass relative names both to this object and to plain system calls such as chmod and
  // stat, so the scratch directory has to be the current directory while a test runs.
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
  EXPECT_TRUE(r.ok);
  // Of the seven lines, the empty one, the garbage and the one with two quotes are skipped without
  // making the load fail. The second "sun" is kept as a pair of its own.
  EXPECT_EQ(r.count, 4);
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(
      pairs_of(dict),
      (std::vector<P>{{"sun", "tor"}, {"moon", "vel"}, {"big sun", ""}, {"sun", "zor"}}));
}

TEST_F(LangFileTest, CtrlZEndsTheFileAndNulIsAWordByte) {
  // The length is passed because the text holds a NUL byte, at which a plain C string would end.
  // The pair "e", "f" lies behind the Ctrl-Z and must not be counted.
  dir.write("a.lng", std::string("\"a\0b\", \"x\"\n\"c\", \"d\"\x1a\"e\", \"f\"\n", 30));
  EXPECT_EQ(load_language_file(posix_file_system(), dict, "a.lng").count, 2);
  EXPECT_EQ(dict.pairs()[0].english, std::string("a\0b", 3));
  EXPECT_EQ(dict.pairs()[1].galactic, "d");
}

TEST_F(LangFileTest, EmptyFileLoadsNothing) {
  dir.write("empty.lng", "");
  // The earlier pair shows that a successful load of nothing still empties the table.
  dict.append("old", "pair");
  FileReport r = load_language_file(posix_file_system(), dict, "empty.lng");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(dict.size(), 0);
}

TEST_F(LangFileTest, UnreadableFilesEmptyTheTable) {
  ::mkdir("adir", 0755);
  // Each with the system's reason.
  const std::vector<std::pair<std::string, int>> cases = {
      {"missing.lng", ENOENT},
      {"adir", EISDIR},
      {"", EISDIR},
      {std::string(5000, 'n'), ENAMETOOLONG},
      {std::string("a\0b", 3), EINVAL}};
  // The empty name fails as a directory because it becomes the path "./". The table is refilled
  // before each load, so a size of 0 afterwards proves that this failure emptied it. Messages show
  // just the first 20 bytes, as one name is 5000 long.
  for (const auto& [name, error] : cases) {
    dict.clear();
    dict.append("old", "pair");
    FileReport r = load_language_file(posix_file_system(), dict, name);
    EXPECT_FALSE(r.ok) << name.substr(0, 20);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.error, error) << name.substr(0, 20);
    EXPECT_EQ(dict.size(), 0);
  }
}

TEST_F(LangFileTest, LoadStopsAtTheCapAndTellsWhetherAPairWasLeft) {
  std::string full;
  for (int i = 0; i < Dictionary::kMaxPairs; ++i)
    full += "\"e" + std::to_string(i) + "\", \"g\"\n";
  struct Case {
    const char* name;
    std::string rest;
    bool truncated;
  };
  // The flag tells of a pair left unread, not of bytes left unread: after a full table, blank
  // lines, junk and a line of three quotes leave it false. A pair behind such junk still sets it,
  // so the reader has to go on parsing past the cap.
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
    EXPECT_TRUE(r.ok) << c.name;
    EXPECT_EQ(r.count, Dictionary::kMaxPairs) << c.name;
    EXPECT_EQ(r.truncated, c.truncated) << c.name;
    // The cap is 8000 pairs, numbered from 0, so the last one kept is e7999 whatever follows it in
    // the file.
    EXPECT_EQ(dict.pairs().back().english, "e7999") << c.name;
  }
  // The table is still full from the loop, so this shows that neither its old contents nor an
  // earlier truncation carries over into the next report.
  dir.write("small.lng", "\"a\", \"b\"\n");
  EXPECT_FALSE(load_language_file(posix_file_system(), dict, "small.lng").truncated);
}

// A table made without a cap takes the whole file.
TEST_F(LangFileTest, UnboundedTableLoadsEveryPair) {
  std::string lines;
  for (int i = 0; i < Dictionary::kMaxPairs + 500; ++i)
    lines += "\"e" + std::to_string(i) + "\", \"g\"\n";
  dir.write("big.lng", lines);
  // The cap belongs to the table and not to the loader: the same call now takes 8500 pairs, the
  // last being e8499.
  Dictionary unbounded(Dictionary::kUnbounded);
  const FileReport r = load_language_file(posix_file_system(), unbounded, "big.lng");
  EXPECT_TRUE(r.ok);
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

TEST_F(LangFileTest, WriteThenReadGivesTheSamePairs) {
  // The pairs cover what a round trip could lose: a very long line, empty words, a CR inside a
  // line, NUL and non-ASCII bytes, and a repeated English word. None holds a quote or a line feed,
  // which the stored form uses as delimiters.
  const std::string huge(100'000, 'h');
  dict.append("sun", "tor");
  dict.append("", "");
  dict.append("big sun", "a\tb\rc");
  dict.append(huge, huge + "g");
  dict.append(std::string("n\0l", 3), "\x80\xff");
  dict.append("sun", "vel");
  FileReport w = write_language_file(posix_file_system(), dict, "out.lng");
  EXPECT_TRUE(w.ok);
  EXPECT_EQ(w.count, 6);
  Dictionary back;
  EXPECT_EQ(load_language_file(posix_file_system(), back, "out.lng").count, 6);
  EXPECT_EQ(pairs_of(back), pairs_of(dict));
}

TEST_F(LangFileTest, EmptyTableWritesEmptyFile) {
  FileReport w = write_language_file(posix_file_system(), dict, "none.lng");
  EXPECT_TRUE(w.ok);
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
  // The mask drops the file-type bits and leaves the permission and set-id bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"keep.lng"});
}

TEST_F(LangFileTest, NewFileGetsTheCreationMode) {
  // The umask belongs to the whole process, so it is fixed for the write and put back before any
  // check can leave the test. With 022, a creation mode of 0666 comes out as 0644.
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
  // The targets fail at different points: a directory, a missing parent, and a device that can be
  // opened but has no space for the bytes. The relative device name climbs more levels than
  // needed, which is harmless because the parent of the root is the root.
  for (const std::string name :
       {"", "adir", "no/such/dir.lng", "../../../../../../../../../../../dev/full",
        "/dev/full", "/no/such/dir.lng"}) {
    FileReport w = write_language_file(posix_file_system(), dict, name);
    EXPECT_FALSE(w.ok) << name;
    EXPECT_EQ(w.count, 0) << name;
  }
  // The directory made above is the sole entry, so no failed write left a temporary file here.
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"adir"}));
}

TEST(LanguagePathTest, AbsoluteNamesStandOthersAreInTheCurrentDirectory) {
  // Just the first byte decides. " /b.lng" starts with a space and is therefore relative, and
  // names are otherwise joined as they stand, without tidying ".." or double slashes.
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
  EXPECT_TRUE(w.ok);
  EXPECT_EQ(w.count, 1);
  EXPECT_EQ(dir.read("abs.lng"), "\"a\", \"b\"\n");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"abs.lng"});
  Dictionary back;
  FileReport r = load_language_file(posix_file_system(), back, name);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(back.pairs()[0].galactic, "b");
}

TEST_F(LangFileTest, NonRegularTargetIsWrittenInPlace) {
  dir.write("real.lng", "");
  ASSERT_EQ(::symlink("real.lng", "link.lng"), 0);
  dict.append("a", "b");
  EXPECT_EQ(write_language_file(posix_file_system(), dict, "link.lng").count, 1);
  struct stat st;
  // lstat looks at the link itself, where stat would follow it and could not tell whether the link
  // had been replaced by a regular file.
  ASSERT_EQ(::lstat("link.lng", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir.read("real.lng"), "\"a\", \"b\"\n");
  EXPECT_EQ(write_language_file(posix_file_system(), dict,
                                "../../../../../../../../../../../dev/null")
                .count,
            1);
  EXPECT_EQ(write_language_file(posix_file_system(), dict, "/dev/null").count, 1);
}

}  // namespace
}  // namespace kez
