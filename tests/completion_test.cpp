// Tab completion at the prompt: star commands, file names, dictionary words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "core/dictionary.h"
#include "interactive/completion.h"
#include "scratch_dir.h"

namespace kez {
namespace {

using Choices = std::vector<std::string>;

class CompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto [eng, gal] : {std::pair{"hello", "neke"},
                            {"help", "nemu"},
                            {"friend", "zaka"},
                            {"Friday", "zuna"},
                            {"ice cream", "helado"},
                            {"hello", "neko"}}) {
      dict.append(eng, gal);
    }
  }
  Dictionary dict;
};

TEST_F(CompletionTest, WordsOfBothColumns) {
  Completion c = complete("my fri", dict, Case::respect);
  EXPECT_EQ(c.insert, "end ");
  EXPECT_EQ(c.choices, Choices{});
  c = complete("hello za", dict, Case::respect);
  EXPECT_EQ(c.insert, "ka ");
  // Several fit: what they share is inserted, and all are offered.
  c = complete("he", dict, Case::respect);
  EXPECT_EQ(c.insert, "l");
  EXPECT_EQ(c.choices, (Choices{"helado", "hello", "help"}));
  c = complete("ne", dict, Case::respect);
  EXPECT_EQ(c.insert, "");
  EXPECT_EQ(c.choices, (Choices{"neke", "neko", "nemu"}));
  // A finished word gets its space; duplicates count once.
  EXPECT_EQ(complete("hello", dict, Case::respect).insert, " ");
}

TEST_F(CompletionTest, WordsFollowTheCaseSetting) {
  EXPECT_EQ(complete("fri", dict, Case::respect).insert, "end ");
  Completion c = complete("FRI", dict, Case::fold);
  EXPECT_EQ(c.insert, "");
  EXPECT_EQ(c.choices, (Choices{"Friday", "friend"}));
  EXPECT_EQ(complete("FRIE", dict, Case::fold).insert, "nd ");
}

TEST_F(CompletionTest, NoWordNoSeparatorsNothingUnknown) {
  // The word before the cursor starts after the last separator.
  EXPECT_EQ(complete("+sun fr", dict, Case::respect).insert, "iend ");
  EXPECT_EQ(complete("ice+cre", dict, Case::respect).choices, Choices{});
  // A text with a separator in it cannot be typed as one word.
  EXPECT_EQ(complete("ice", dict, Case::respect).insert, "");
  EXPECT_EQ(complete("ice", dict, Case::respect).choices, Choices{});
  // An empty word offers nothing, rather than the whole dictionary.
  EXPECT_EQ(complete("hello ", dict, Case::respect).choices, Choices{});
  EXPECT_EQ(complete("", dict, Case::respect).choices, Choices{});
  EXPECT_EQ(complete("xyz", dict, Case::respect).insert, "");
}

TEST_F(CompletionTest, StarCommands) {
  EXPECT_EQ(complete("*l", dict, Case::respect).insert, "cars");
  EXPECT_EQ(complete("*q", dict, Case::respect).insert, "uit");
  EXPECT_EQ(complete("*", dict, Case::respect).choices,
            (Choices{"*case", "*lcars", "*quit"}));
  EXPECT_EQ(complete("*quit", dict, Case::respect).insert,
            "");  // no space: it would be text
  EXPECT_EQ(complete("*Q", dict, Case::respect).choices, Choices{});
  EXPECT_EQ(complete("*Q", dict, Case::fold).insert, "uit");
  // After a separator the line is text: words complete.
  EXPECT_EQ(complete("*lcars he", dict, Case::respect).insert, "l");
}

// A name that does not begin with "/" is in the current directory: the
// scratch directory is reached from it by a relative path, and from the
// root by its absolute one.
TEST_F(CompletionTest, FileNamesOfADirectory) {
  test::ScratchDir dir;
  dir.write("kez.lng", "");
  dir.write("kez.txt", "");
  dir.write(".hidden.lng", "");
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("sub/vulcan.lng", "");

  const std::string relative = std::filesystem::relative(dir.path()).string() + "/";
  for (const std::string& at : {relative, dir.path() + "/"}) {
    Completion c = complete("<" + at + "k", dict, Case::respect);
    EXPECT_EQ(c.insert, "ez.") << at;
    EXPECT_EQ(c.choices, (Choices{at + "kez.lng", at + "kez.txt"}));
    EXPECT_EQ(complete(">" + at + "kez.l", dict, Case::respect).insert,
              "ng");  // no space: it would be in the name
    EXPECT_EQ(complete("<" + at + "s", dict, Case::respect).insert, "ub/");
    EXPECT_EQ(complete("<" + at + "sub/", dict, Case::respect).insert, "vulcan.lng");
    EXPECT_EQ(complete("<" + at + ".h", dict, Case::respect).insert, "idden.lng");
    EXPECT_EQ(complete("<" + at, dict, Case::respect).choices,
              (Choices{at + "kez.lng", at + "kez.txt", at + "sub/"}));
    // The name is the whole rest of the line: a leading space is part of it.
    EXPECT_EQ(complete("< " + at + "k", dict, Case::respect).choices, Choices{});
    // File names keep their case whatever the case setting.
    EXPECT_EQ(complete("<" + at + "K", dict, Case::fold).choices, Choices{});
  }
}

// What is offered is what the language file commands open: a name that
// begins with "/" from the root, any other in the current directory.
TEST_F(CompletionTest, FileNamesAsTheLanguageFileCommandsOpenThem) {
  test::ScratchDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("sub/vulcan.lng", "");
  const std::string here = dir.path();
  const std::string relative = std::filesystem::relative(here).string() + "/";
  EXPECT_EQ(complete("<" + here + "/su", dict, Case::respect).insert, "b/");
  EXPECT_EQ(complete(">" + here + "/sub/v", dict, Case::respect).insert, "ulcan.lng");
  EXPECT_EQ(complete("<./" + relative + "su", dict, Case::respect).insert, "b/");
  EXPECT_EQ(complete("<" + relative + "../" +
                         std::filesystem::path(here).filename().string() + "/su",
                     dict, Case::respect)
                .insert,
            "b/");
  // "/" is the root directory, not the current one.
  const std::string top =
      "/" + std::next(std::filesystem::path(here).begin())->string() + "/";
  const Choices root = complete("</", dict, Case::respect).choices;
  EXPECT_NE(std::find(root.begin(), root.end(), top), root.end()) << top;
  EXPECT_EQ(std::find(root.begin(), root.end(), "/sub/"), root.end());
}

// The shell's completion after "-f" reads the words of the language file
// that kez would load, by the same rule.
TEST(ShellCompletionTest, WordsOfTheLanguageFileThatMinusFNames) {
  const std::filesystem::path script =
      std::filesystem::path(KEZ_MAN_PAGE).parent_path().parent_path() / "completion" /
      "kez.bash";
  if (std::system("bash -c true") != 0) GTEST_SKIP() << "no bash";
  test::ScratchDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("sub/vulcan.lng", "\"hello\", \"neke\"\n\"help\", \"nemu\"\n");
  // The shell runs in the scratch directory, where the relative name is.
  for (const std::string& name :
       {dir.file("sub/vulcan.lng"), std::string("sub/vulcan.lng")}) {
    const std::string command = "cd \"" + dir.path() + "\" && bash -c 'source \"" +
                                script.string() + "\"; COMP_WORDS=(kez -f \"" + name +
                                "\" he); COMP_CWORD=3; _kez; "
                                "printf \"%s\\n\" \"${COMPREPLY[@]}\"' > offered 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("offered");
    EXPECT_EQ(dir.read("offered"), "hello\nhelp\n") << name;
  }
}

}  // namespace
}  // namespace kez
