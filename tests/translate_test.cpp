/*
 * Checks how a line becomes translated text. The translation tests build a small dictionary, run
 * append_translation on a line and compare the whole output: known words come out as their
 * partner, unknown ones in brackets, each followed by one space. The last test calls for_each_word
 * without a dictionary, so it pins down the splitting alone.
 */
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

TEST(AppendTranslationTest, WordByWord) {
  Dictionary d = fixture();
  struct Row {
    std::string line;
    std::string want;
  };
  const std::vector<Row> cases = {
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
  for (const Row& c : cases) {
    // Output is appended to the string, so without this a row would also see the text of the rows
    // before it.
    out.clear();
    append_translation(out, c.line, d, Mode::automatic, Case::respect);
    EXPECT_EQ(out, c.want) << c.line;
  }
}

TEST(AppendTranslationTest, ModeAndCaseApplyToEveryWord) {
  Dictionary d = fixture();
  std::string out;
  append_translation(out, "neke HELLO", d, Mode::english, Case::fold);
  // English mode looks up only the English column: "neke" is unknown there, while HELLO folds to
  // "hello". Galactic mode below reverses this, and the unknown word keeps its capitals.
  EXPECT_EQ(out, "[neke] neke ");
  out.clear();
  append_translation(out, "neke HELLO", d, Mode::galactic, Case::fold);
  EXPECT_EQ(out, "hello [HELLO] ");
}

TEST(AppendTranslationTest, LongLinesAndWords) {
  Dictionary d = fixture();
  std::string line;
  for (int i = 0; i < 20'000; ++i) line += "hello ";
  std::string word(100'000, 'q');
  line += word;
  std::string out;
  append_translation(out, line, d, Mode::automatic, Case::respect);
  std::string want;
  for (int i = 0; i < 20'000; ++i) want += "neke ";
  want += "[" + word + "] ";
  EXPECT_EQ(out, want);
}

TEST(ForEachWordTest, SplitsAtSeparatorsOnly) {
  std::vector<std::string> words;
  // The explicit length of 13 carries the view past the NUL. The literal is broken after \x80
  // because the hex escape would otherwise swallow the "d".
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
