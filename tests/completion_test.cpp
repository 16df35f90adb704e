// Tab completion at the prompt (star commands, file names, dictionary words),
// and the shell's for kez and kezcat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cmdline.h"
#include "core/dictionary.h"
#include "filter/filter_options.h"
#include "interactive/completion.h"
#include "memory_dir.h"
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
  Completion c = complete("my fri", dict, Case::respect, posix_file_system());
  EXPECT_EQ(c.insert, "end ");
  EXPECT_EQ(c.choices, Choices{});
  c = complete("hello za", dict, Case::respect, posix_file_system());
  EXPECT_EQ(c.insert, "ka ");
  // Several fit: what they share is inserted, and all are offered.
  c = complete("he", dict, Case::respect, posix_file_system());
  EXPECT_EQ(c.insert, "l");
  EXPECT_EQ(c.choices, (Choices{"helado", "hello", "help"}));
  c = complete("ne", dict, Case::respect, posix_file_system());
  EXPECT_EQ(c.insert, "");
  EXPECT_EQ(c.choices, (Choices{"neke", "neko", "nemu"}));
  // A finished word gets its space; duplicates count once.
  EXPECT_EQ(complete("hello", dict, Case::respect, posix_file_system()).insert, " ");
}

TEST_F(CompletionTest, WordsFollowTheCaseSetting) {
  EXPECT_EQ(complete("fri", dict, Case::respect, posix_file_system()).insert, "end ");
  Completion c = complete("FRI", dict, Case::fold, posix_file_system());
  EXPECT_EQ(c.insert, "");
  EXPECT_EQ(c.choices, (Choices{"Friday", "friend"}));
  EXPECT_EQ(complete("FRIE", dict, Case::fold, posix_file_system()).insert, "nd ");
}

TEST_F(CompletionTest, NoWordNoSeparatorsNothingUnknown) {
  // The word before the cursor starts after the last separator.
  EXPECT_EQ(complete("+sun fr", dict, Case::respect, posix_file_system()).insert,
            "iend ");
  EXPECT_EQ(complete("ice+cre", dict, Case::respect, posix_file_system()).choices,
            Choices{});
  // A text with a separator in it cannot be typed as one word.
  EXPECT_EQ(complete("ice", dict, Case::respect, posix_file_system()).insert, "");
  EXPECT_EQ(complete("ice", dict, Case::respect, posix_file_system()).choices, Choices{});
  // An empty word offers nothing, rather than the whole dictionary.
  EXPECT_EQ(complete("hello ", dict, Case::respect, posix_file_system()).choices,
            Choices{});
  EXPECT_EQ(complete("", dict, Case::respect, posix_file_system()).choices, Choices{});
  EXPECT_EQ(complete("xyz", dict, Case::respect, posix_file_system()).insert, "");
}

TEST_F(CompletionTest, StarCommands) {
  EXPECT_EQ(complete("*l", dict, Case::respect, posix_file_system()).insert, "cars");
  EXPECT_EQ(complete("*q", dict, Case::respect, posix_file_system()).insert, "uit");
  EXPECT_EQ(complete("*", dict, Case::respect, posix_file_system()).choices,
            (Choices{"*case", "*lcars", "*quit"}));
  EXPECT_EQ(complete("*quit", dict, Case::respect, posix_file_system()).insert,
            "");  // no space: it would be text
  EXPECT_EQ(complete("*Q", dict, Case::respect, posix_file_system()).choices, Choices{});
  EXPECT_EQ(complete("*Q", dict, Case::fold, posix_file_system()).insert, "uit");
  // After a separator the line is text: words complete.
  EXPECT_EQ(complete("*lcars he", dict, Case::respect, posix_file_system()).insert, "l");
}

/// The completions of the file names in the directory `at` (ending in "/",
/// or empty for the current one) on `files`, which holds kez.lng, kez.txt,
/// .hidden.lng and sub/vulcan.lng there.
void expect_file_names(const Dictionary& dict, FileSystem& files, const std::string& at) {
  Completion c = complete("<" + at + "k", dict, Case::respect, files);
  EXPECT_EQ(c.insert, "ez.") << at;
  EXPECT_EQ(c.choices, (Choices{at + "kez.lng", at + "kez.txt"}));
  EXPECT_EQ(complete(">" + at + "kez.l", dict, Case::respect, files).insert,
            "ng");  // no space: it would be in the name
  EXPECT_EQ(complete("<" + at + "s", dict, Case::respect, files).insert, "ub/");
  EXPECT_EQ(complete("<" + at + "sub/", dict, Case::respect, files).insert, "vulcan.lng");
  EXPECT_EQ(complete("<" + at + ".h", dict, Case::respect, files).insert, "idden.lng");
  EXPECT_EQ(complete("<" + at, dict, Case::respect, files).choices,
            (Choices{at + "kez.lng", at + "kez.txt", at + "sub/"}));
  // The name is the whole rest of the line: a leading space is part of it.
  EXPECT_EQ(complete("< " + at + "k", dict, Case::respect, files).choices, Choices{});
  // File names keep their case whatever the case setting.
  EXPECT_EQ(complete("<" + at + "K", dict, Case::fold, files).choices, Choices{});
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
    expect_file_names(dict, posix_file_system(), at);
  }
}

// The names come from the file system given: one in memory serves as well.
TEST_F(CompletionTest, FileNamesOfADirectoryInMemory) {
  test::MemoryDir dir;
  for (const char* name : {"kez.lng", "kez.txt", ".hidden.lng"}) dir.write(name, "");
  dir.make_directory("sub");
  dir.write("sub/vulcan.lng", "");
  for (const std::string at : {"", "/", "./sub/../"}) expect_file_names(dict, dir.fs, at);
}

// What is offered is what the language file commands open: a name that
// begins with "/" from the root, any other in the current directory.
TEST_F(CompletionTest, FileNamesAsTheLanguageFileCommandsOpenThem) {
  test::ScratchDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("sub/vulcan.lng", "");
  const std::string here = dir.path();
  const std::string relative = std::filesystem::relative(here).string() + "/";
  EXPECT_EQ(complete("<" + here + "/su", dict, Case::respect, posix_file_system()).insert,
            "b/");
  EXPECT_EQ(
      complete(">" + here + "/sub/v", dict, Case::respect, posix_file_system()).insert,
      "ulcan.lng");
  EXPECT_EQ(
      complete("<./" + relative + "su", dict, Case::respect, posix_file_system()).insert,
      "b/");
  EXPECT_EQ(complete("<" + relative + "../" +
                         std::filesystem::path(here).filename().string() + "/su",
                     dict, Case::respect, posix_file_system())
                .insert,
            "b/");
  // "/" is the root directory, not the current one.
  const std::string top =
      "/" + std::next(std::filesystem::path(here).begin())->string() + "/";
  const Choices root = complete("</", dict, Case::respect, posix_file_system()).choices;
  EXPECT_NE(std::find(root.begin(), root.end(), top), root.end()) << top;
  EXPECT_EQ(std::find(root.begin(), root.end(), "/sub/"), root.end());
}

/// What the shell's completion script `script` (in completion/) offers, run
/// in the directory `cwd` with the function `function`, for the command line
/// `words` whose last word is the one being completed: the choices sorted,
/// one a line. With `path_first`, that directory is searched for programs
/// first. None of the words may hold a single quote.
std::string shell_offers(const std::string& script, const std::string& function,
                         const std::string& cwd, const std::vector<std::string>& words,
                         const std::string& path_first = "") {
  const std::filesystem::path path =
      std::filesystem::path(KEZ_MAN_PAGE).parent_path().parent_path() / "completion" /
      script;
  test::ScratchDir out;
  std::string command = "cd \"" + cwd + "\" && ";
  if (!path_first.empty()) command += "PATH=\"" + path_first + ":$PATH\" ";
  command += "bash -c 'source \"" + path.string() +
             "\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); " + function +
             "; printf \"%s\\n\" \"${COMPREPLY[@]}\" | LC_ALL=C sort' _";
  for (const std::string& word : words) command += " '" + word + "'";
  command += " > \"" + out.file("offered") + "\" 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << out.read("offered");
  return out.read("offered");
}

/// The lines `choices`, as shell_offers prints them.
std::string offered(Choices choices) {
  std::sort(choices.begin(), choices.end());
  std::string text;
  for (const std::string& c : choices) text += c + "\n";
  return text.empty() ? "\n" : text;
}

// The shell's completion after "-f" reads the words of the language file
// that kez would load, by the same rule.
TEST(ShellCompletionTest, WordsOfTheLanguageFileThatMinusFNames) {
  if (std::system("bash -c true") != 0) GTEST_SKIP() << "no bash";
  test::ScratchDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("sub/vulcan.lng", "\"hello\", \"neke\"\n\"help\", \"nemu\"\n");
  // The shell runs in the scratch directory, where the relative name is.
  for (const std::string& name :
       {dir.file("sub/vulcan.lng"), std::string("sub/vulcan.lng")}) {
    EXPECT_EQ(shell_offers("kez.bash", "_kez", dir.path(), {"kez", "-f", name, "he"}),
              "hello\nhelp\n")
        << name;
  }
}

// kez's options, "--help" and "--version" only as the first argument.
TEST(ShellCompletionTest, KezOptions) {
  if (std::system("bash -c true") != 0) GTEST_SKIP() << "no bash";
  Choices later, first;
  for (const CommandLineOption& option : command_line_options())
    later.emplace_back(option.name);
  ASSERT_EQ(later.size(), 10u);
  first = later;
  for (const FirstArgumentRequest& request : first_argument_requests())
    first.emplace_back(request.name);
  // The names of `names` that begin with `start`.
  const auto beginning = [](const Choices& names, const std::string& start) {
    Choices c;
    for (const std::string& name : names) {
      if (name.starts_with(start)) c.push_back(name);
    }
    return c;
  };
  test::ScratchDir dir;
  for (const char* start : {"-", "--", "+", "-h", "--v"}) {
    EXPECT_EQ(shell_offers("kez.bash", "_kez", dir.path(), {"kez", start}),
              offered(beginning(first, start)))
        << start;
    EXPECT_EQ(shell_offers("kez.bash", "_kez", dir.path(), {"kez", "-e", start}),
              offered(beginning(later, start)))
        << "later: " << start;
  }
}

// Without -f, the words of kez.lng here, else of the sample installed with
// the kez that the shell finds (through a link too), as kez reads them.
TEST(ShellCompletionTest, WordsOfKezLngElseOfTheInstalledSample) {
  if (std::system("bash -c true") != 0) GTEST_SKIP() << "no bash";
  test::ScratchDir prefix;
  std::filesystem::create_directories(prefix.file("bin"));
  std::filesystem::create_directories(prefix.file("share/kez"));
  std::filesystem::create_directories(prefix.file("links"));
  prefix.write("bin/kez", "#!/bin/sh\n");
  std::filesystem::permissions(prefix.file("bin/kez"), std::filesystem::perms::owner_all);
  std::filesystem::create_symlink(prefix.file("bin/kez"), prefix.file("links/kez"));
  prefix.write("share/kez/kez.lng", "\"hello\", \"installed\"\n");
  test::ScratchDir here;
  for (const std::string& bin : {prefix.file("bin"), prefix.file("links")}) {
    EXPECT_EQ(shell_offers("kez.bash", "_kez", here.path(), {"kez", "-e", "in"}, bin),
              "installed\n")
        << bin;
  }
  here.write("kez.lng", "\"hello\", \"local\"\n");
  EXPECT_EQ(
      shell_offers("kez.bash", "_kez", here.path(), {"kez", "lo"}, prefix.file("bin")),
      "local\n");
  EXPECT_EQ(
      shell_offers("kez.bash", "_kez", here.path(), {"kez", "in"}, prefix.file("bin")),
      "\n");
}

// kezcat's completion: its options, language files after -f, thread counts
// after -j, and file names for the inputs, only file names after "--".
TEST(ShellCompletionTest, KezcatOptionsAndTheirValues) {
  if (std::system("bash -c true") != 0) GTEST_SKIP() << "no bash";
  test::ScratchDir dir;
  for (const char* name : {"a.lng", "B.LNG", "notes.txt", "-x"}) dir.write(name, "");
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("sub/c.lng", "");
  const Choices every_file{"-x", "B.LNG", "a.lng", "notes.txt", "sub"};

  test::ScratchDir cpus;
  ASSERT_EQ(std::system(("nproc > \"" + cpus.file("n") + "\"").c_str()), 0);
  const int n = std::stoi(cpus.read("n"));
  ASSERT_GE(n, 1);
  // The counts from 1 to the number of CPUs that begin with `start`, after
  // `before`.
  const auto counts = [n](const std::string& before, const std::string& start) {
    Choices c;
    for (int i = 1; i <= n; ++i) {
      if (std::to_string(i).starts_with(start)) c.push_back(before + std::to_string(i));
    }
    return c;
  };

  // Every option that kezcat's help names in its table ("  -h, --help  ...").
  Choices help_options;
  std::istringstream help{std::string(filter_help_text())};
  for (std::string line; std::getline(help, line);) {
    if (!line.starts_with("  -")) continue;
    std::istringstream names(line.substr(2, line.find("  ", 2) - 2));
    for (std::string name; names >> name;) {
      if (name.back() == ',') name.pop_back();
      if (name.starts_with("-")) help_options.push_back(name);
    }
  }
  ASSERT_EQ(help_options.size(), 15u) << filter_help_text();

  const struct {
    std::vector<std::string> words;
    Choices choices;
  } cases[] = {
      {{"kezcat", "-"}, help_options},
      {{"kezcat", "--"}, {"--help", "--version"}},
      {{"kezcat", "-e", "--v"}, {"--version"}},
      {{"kezcat", "-f", ""}, {"B.LNG", "a.lng", "sub"}},
      {{"kezcat", "-f", "sub/"}, {"sub/c.lng"}},
      {{"kezcat", "-ecf", "s"}, {"sub"}},
      {{"kezcat", "-slf", ""}, {"B.LNG", "a.lng", "sub"}},
      {{"kezcat", "-e", "n"}, {"notes.txt"}},
      {{"kezcat", "-f", "a.lng", ""}, every_file},
      {{"kezcat", "-f", "a.lng", "-e", "x", ""}, every_file},
      {{"kezcat", "--", "-"}, {"-x"}},
      {{"kezcat", "-e", "--", "-x", ""}, every_file},
      // The value of -j or -f is no option.
      {{"kezcat", "-j", "-f", ""}, every_file},
      {{"kezcat", "-f", "-j", ""}, every_file},
      {{"kezcat", "-j", ""}, counts("", "")},
      {{"kezcat", "-cj", "1"}, counts("", "1")},
      {{"kezcat", "-wj", "1"}, counts("", "1")},
      {{"kezcat", "-j1"}, counts("-j", "1")},
      {{"kezcat", "-j", "x"}, {}},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& w : c.words) line += "[" + w + "]";
    EXPECT_EQ(shell_offers("kez.bash", "_kezcat", dir.path(), c.words),
              offered(c.choices))
        << line;
  }
}

}  // namespace
}  // namespace kez
