#include "core/translate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kez {
namespace {

Dictionary fixture() {
  Dictionary d;
  d.append("hello", "neke");
  d.append("my", "vemo");
  d.append("friend", "zaka");
  d.append("don't", "rimi");
  d.append("well-known", "sorvel");
  d.append("ab", "xy");
  return d;
}

TEST(TranstringTest, WordByWord) {
  Dictionary d = fixture();
  struct Case {
    std::string line;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"hello my friend", "neke vemo zaka "},
      {"foo, bar!", "[foo] [bar] "},
      {"a", ""},  // one character: nothing
      {"?", ""},
      {"ab", "xy "},  // two letters: one word
      {"? ", ""},     // separators only
      {"12 + 34 = 46.", ""},
      {"don't well-known", "rimi sorvel "},  // apostrophe and hyphen stay inside
      {"hello2my", "neke vemo "},            // digits split words and vanish
      {"\thello", "[\thello] "},             // a tab is no separator
      {"hello\r", "[hello\r] "},
      {"", ""},
  };
  std::string out;
  for (const Case& c : cases) {
    transtring(out, c.line, d, kAutomatic, 1);
    EXPECT_EQ(out, c.want) << c.line;
  }
}

TEST(TranstringTest, ModeAndCaseApplyToEveryWord) {
  Dictionary d = fixture();
  std::string out;
  transtring(out, "neke HELLO", d, kEnglishInput, 0);
  EXPECT_EQ(out, "[neke] neke ");
  transtring(out, "neke HELLO", d, kGalacticInput, 0);
  EXPECT_EQ(out, "hello [HELLO] ");
}

TEST(TranstringTest, LongLinesAndWords) {
  Dictionary d = fixture();
  std::string line;
  for (int i = 0; i < 20'000; ++i) line += "hello ";
  std::string word(100'000, 'q');
  line += word;
  std::string out;
  transtring(out, line, d, kAutomatic, 1);
  std::string want;
  for (int i = 0; i < 20'000; ++i) want += "neke ";
  want += "[" + word + "] ";
  EXPECT_EQ(out, want);
}

TEST(ForEachWordTest, SplitsAtSeparatorsOnly) {
  std::vector<std::string> words;
  for_each_word(std::string_view("..a,b  c\n\x80"
                                 "d\0e",
                                 13),
                [&](std::string_view w) { words.emplace_back(w); });
  EXPECT_EQ(words, (std::vector<std::string>{"a", "b", "c",
                                             std::string("\x80"
                                                         "d\0e",
                                                         4)}));
}

}  // namespace
}  // namespace kez
