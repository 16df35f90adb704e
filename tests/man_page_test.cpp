// The manual pages kez.1 and kezcat.1 describe every option and every
// command that the programs' own help texts name.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cmdline.h"
#include "core/engine/parallel_translator.h"
#include "filter/filter_options.h"
#include "server/server_options.h"
#include "texts/texts.h"

namespace kez {
namespace {

/// The lines of `text`.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// The text a roff line shows, with font changes, "\-", "\&" and "\e"
/// resolved and the narrow spaces "\|" and "\^" left out.
std::string shown(std::string_view roff) {
  std::string text;
  for (std::size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] != '\\' || i + 1 == roff.size()) {
      text += roff[i];
      continue;
    }
    const char next = roff[++i];
    if (next == 'f' && i + 1 < roff.size()) {
      ++i;  // \fB, \fI, \fR, \fP
    } else if (next == '-') {
      text += '-';
    } else if (next == 'e') {
      text += '\\';
    } else if (next != '&' && next != '|' && next != '^') {
      text += '\\';
      text += next;
    }
  }
  return text;
}

/// The text of the tag line of a .TP item: the arguments of a font macro
/// (joined as the macro joins them) or the plain line.
std::string tag_text(const std::string& line) {
  if (line.empty() || line[0] != '.') return shown(line);
  std::istringstream in(line);
  std::string macro;
  in >> macro;
  std::vector<std::string> args;
  std::string rest;
  std::getline(in, rest);
  std::string arg;
  bool quoted = false;
  bool any = false;
  for (char c : rest) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any || !arg.empty()) args.push_back(arg);
      arg.clear();
      any = false;
    } else {
      arg += c;
    }
  }
  if (any || !arg.empty()) args.push_back(arg);
  // .B and .I join their arguments with spaces; .BI, .BR and the like
  // alternate fonts and join them without.
  const bool alternating = macro.size() == 3;
  std::string joined;
  for (const std::string& a : args) {
    if (!joined.empty() && !alternating) joined += ' ';
    joined += a;
  }
  return shown(joined);
}

/// What the tags of .TP items name.
enum class TagNames {
  first_word,  ///< the first word of each tag
  every_name,  ///< every word, without a trailing comma ("-h, --help")
};

/// The names of the .TP items of the page at `path`.
std::set<std::string> item_names(const std::string& path,
                                 TagNames which = TagNames::first_word) {
  std::ifstream in(path);
  std::set<std::string> names;
  std::string line;
  bool tag_next = false;
  while (std::getline(in, line)) {
    if (tag_next) {
      std::istringstream words(tag_text(line));
      for (std::string word; words >> word;) {
        if (word.size() > 1 && word.back() == ',') word.pop_back();
        names.insert(word);
        if (which == TagNames::first_word) break;
      }
    }
    tag_next = line == ".TP";
  }
  return names;
}

/// The text the SYNOPSIS section of the page at `path` shows, its lines
/// joined by single spaces.
std::string synopsis(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".SH")) {
      if (inside) break;
      inside = line == ".SH SYNOPSIS";
      continue;
    }
    if (!inside) continue;
    if (!text.empty()) text += ' ';
    text += tag_text(line);
  }
  return text;
}

/// The option names of a help in which each option has an indented line,
/// its names ("-h, --help", "-j N") set off from their description by two
/// spaces or more: each name that begins with a hyphen, without its comma.
std::vector<std::string> option_names(std::string_view help) {
  std::vector<std::string> names;
  for (const std::string& line : lines_of(help)) {
    if (!line.starts_with("  -")) continue;
    std::istringstream in(line.substr(2, line.find("  ", 2) - 2));
    for (std::string word; in >> word;) {
      if (word.back() == ',') word.pop_back();
      if (word.starts_with("-")) names.push_back(word);
    }
  }
  return names;
}

/// The first word of each indented line of `text` that `keep` accepts.
template <class Keep>
std::vector<std::string> first_words(std::string_view text, Keep keep) {
  std::vector<std::string> words;
  for (const std::string& line : lines_of(text)) {
    if (!line.starts_with("  ")) continue;
    std::istringstream in(line);
    std::string word;
    if (in >> word && keep(word)) words.push_back(word);
  }
  return words;
}

TEST(ManPageTest, DescribesEveryOptionOfTheOptionHelp) {
  const std::set<std::string> items = item_names(KEZ_MAN_PAGE);
  ASSERT_FALSE(items.empty()) << "no items in " << KEZ_MAN_PAGE;
  const std::vector<std::string> options = first_words(
      option_help_text(),
      [](const std::string& w) { return w.size() == 2 && (w[0] == '-' || w[0] == '+'); });
  ASSERT_EQ(options.size(), 9u);
  for (const std::string& option : options) {
    EXPECT_TRUE(items.count(option)) << option << " has no item in kez.1";
  }
  EXPECT_TRUE(items.count("-h")) << "-h has no item in kez.1";
  ASSERT_EQ(first_argument_requests().size(), 2u);
  for (const FirstArgumentRequest& request : first_argument_requests()) {
    EXPECT_TRUE(items.count(std::string(request.name)))
        << request.name << " has no item in kez.1";
  }
}

TEST(ManPageTest, DescribesEveryCommandOfTheCommandSummary) {
  const std::set<std::string> items = item_names(KEZ_MAN_PAGE);
  const std::vector<std::string> commands =
      first_words(usage_text(), [](const std::string&) { return true; });
  ASSERT_EQ(commands.size(), 9u);
  for (const std::string& command : commands) {
    EXPECT_TRUE(items.count(command)) << command << " has no item in kez.1";
  }
}

TEST(ManPageTest, KezcatDescribesEveryOptionOfItsHelp) {
  const std::set<std::string> items =
      item_names(KEZ_FILTER_MAN_PAGE, TagNames::every_name);
  ASSERT_FALSE(items.empty()) << "no items in " << KEZ_FILTER_MAN_PAGE;
  const std::vector<std::string> options = option_names(filter_help_text());
  // -f -e -g -a -c -s -m -l -w -j -u, -h and -V with their long forms.
  ASSERT_EQ(options.size(), 15u) << filter_help_text();
  for (const std::string& option : options) {
    EXPECT_TRUE(items.count(option)) << option << " has no item in kezcat.1";
  }
}

TEST(ManPageTest, KezcatSynopsisIsItsUsageLine) {
  std::string usage(filter_usage_text());
  ASSERT_TRUE(usage.starts_with("usage: ") && usage.ends_with("\n")) << usage;
  usage = usage.substr(7, usage.size() - 8);
  EXPECT_EQ(synopsis(KEZ_FILTER_MAN_PAGE), usage);
}

// Both say how far the default thread count goes.
TEST(ManPageTest, KezcatHelpAndPageGiveTheDefaultThreadsLimit) {
  const std::string up_to = "up to " + std::to_string(kMostDefaultThreads);
  std::string j_line;
  for (const std::string& line : lines_of(filter_help_text()))
    if (line.starts_with("  -j N ")) j_line = line;
  EXPECT_NE(j_line.find("one for each CPU it may use, " + up_to), std::string::npos)
      << j_line;
  std::ifstream in(KEZ_FILTER_MAN_PAGE);
  const std::string page((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(page.find("may run on (its affinity mask), " + up_to + ";"),
            std::string::npos);
}

// kezd's page has an item for each option of its help.
TEST(ManPageTest, KezdDescribesEveryOptionOfItsHelp) {
  const std::set<std::string> items = item_names(KEZ_SERVER_MAN_PAGE);
  ASSERT_FALSE(items.empty()) << "no items in " << KEZ_SERVER_MAN_PAGE;
  const std::vector<std::string_view> options = server_option_names();
  ASSERT_EQ(options.size(), 10u);
  for (const std::string_view option : options) {
    EXPECT_TRUE(items.count(std::string(option))) << option << " has no item in kezd.8";
  }
}

}  // namespace
}  // namespace kez
