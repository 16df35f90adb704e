// The manual page kez.1 describes every option and every command that the
// program's own help texts name.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/texts.h"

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
/// resolved.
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
    } else if (next != '&') {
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

/// The first word of the tag of every .TP item of the page at `path`.
std::set<std::string> item_names(const std::string& path) {
  std::ifstream in(path);
  std::set<std::string> names;
  std::string line;
  bool tag_next = false;
  while (std::getline(in, line)) {
    if (tag_next) {
      std::istringstream words(tag_text(line));
      std::string first;
      if (words >> first) names.insert(first);
    }
    tag_next = line == ".TP";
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

}  // namespace
}  // namespace kez
