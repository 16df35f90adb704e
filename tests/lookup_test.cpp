#include "core/lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/separators.h"
#include "core/translate.h"
#include "oracle/plain_translation.h"

namespace kez {
namespace {

// A table whose columns overlap on purpose: duplicates in both columns, keys
// that differ only in case, a word in both columns, and keys that are empty,
// hold spaces or bytes beyond ASCII.
Dictionary fixture() {
  Dictionary d;
  d.append("Sun", "tor");           // 0
  d.append("sun", "vel");           // 1: differs from slot 0 only in case
  d.append("moon", "lun");          // 2
  d.append("moon", "zor");          // 3: duplicate English, later slot
  d.append("star", "lun");          // 4: duplicate galactic, later slot
  d.append("vel", "echo");          // 5: "vel" is also galactic in slot 1
  d.append("", "nothing");          // 6
  d.append("big sun", "ka");        // 7
  d.append("\xc3\x84pfel", "apf");  // 8
  return d;
}

TEST(SameTextTest, CaseSettingFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(same_text("abc", "abc", Case::respect));
  EXPECT_FALSE(same_text("abc", "aBc", Case::respect));
  EXPECT_TRUE(same_text("abc", "aBc", Case::fold));
  EXPECT_TRUE(same_text("*QUIT", "*quit", Case::fold));
  EXPECT_FALSE(
      same_text("\xc3\xa4", "\xc3\x84", Case::fold));  // beyond ASCII: as they stand
  EXPECT_FALSE(same_text("[", "{", Case::fold));       // not letters: not folded
  EXPECT_FALSE(same_text("ab", "abc", Case::fold));
  EXPECT_FALSE(same_text("", "a", Case::respect));
  // Eight bytes at a time agree with one at a time, for every pair of bytes.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string x(9, static_cast<char>(a)), y(9, static_cast<char>(b));
      ASSERT_EQ(equal_folded(x, y), fold_byte(static_cast<unsigned char>(a)) ==
                                        fold_byte(static_cast<unsigned char>(b)))
          << a << " " << b;
    }
  }
}

/// The translation of one word as the command line prints it, without the
/// space after it.
std::string word_text(const Dictionary& d, std::string_view word, Mode mode,
                      Case letter_case) {
  std::string out;
  append_word(out, d, word, mode, letter_case);
  out.pop_back();
  return out;
}

TEST(LookupTest, LowestSlotWinsUnderTheCaseInForceAtTheCall) {
  Dictionary d = fixture();
  struct Row {
    std::string word;
    Case letter_case;
    int eng_slot;  // slot found by English text, -1 for none
    int gal_slot;  // slot found by galactic text
  };
  constexpr Case R = Case::respect, F = Case::fold;
  const std::vector<Row> cases = {
      {"Sun", R, 0, -1},
      {"sun", R, 1, -1},
      {"SUN", R, -1, -1},
      {"SUN", F, 0, -1},
      {"sun", F, 0, -1},
      {"moon", R, 2, -1},
      {"lun", R, -1, 2},
      {"LUN", F, -1, 2},
      {"vel", R, 5, 1},
      {"VEL", F, 5, 1},
      {"", R, 6, -1},
      {"big sun", R, 7, -1},
      {"\xc3\x84pfel", F, 8, -1},
      {"\xc3\xa4pfel", F, -1, -1},
      {"TOR", F, -1, 0},
  };
  for (const Row& c : cases) {
    const WordIndex::Entry slots = d.slots(c.word, c.letter_case);
    const int fold = c.letter_case == Case::fold;
    EXPECT_EQ(slots.slot(kEngColumn), c.eng_slot) << c.word << " fold " << fold;
    EXPECT_EQ(slots.slot(kGalColumn), c.gal_slot) << c.word << " fold " << fold;
  }
}

TEST(LookupTest, AppendedDuplicateDoesNotWin) {
  Dictionary d = fixture();
  d.append("moon", "new");
  d.append("MOON", "caps");
  const auto english = [&](std::string_view word, Case letter_case) {
    return word_text(d, word, Mode::english, letter_case);
  };
  EXPECT_EQ(english("moon", Case::respect), "lun");
  EXPECT_EQ(english("MOON", Case::respect), "caps");
  EXPECT_EQ(english("MOON", Case::fold), "lun");
  d.append("comet", "kom");
  EXPECT_EQ(english("Comet", Case::fold), "kom");
}

TEST(TranslateWordTest, ModesAndMisses) {
  Dictionary d = fixture();
  struct Row {
    std::string word;
    Mode mode;
    Case letter_case;
    std::string want;
  };
  constexpr Case R = Case::respect, F = Case::fold;
  constexpr Mode E = Mode::english, G = Mode::galactic, A = Mode::automatic;
  const std::vector<Row> cases = {
      {"moon", E, R, "lun"},
      {"lun", E, R, "[lun]"},  // galactic only: missed in mode 0
      {"lun", G, R, "moon"},
      {"moon", G, R, "[moon]"},
      {"lun", A, R, "moon"},  // galactic only: English partner
      {"vel", A, R, "echo"},  // in both columns: English wins
      {"comet", A, R, "[comet]"},
      {"MOON", A, R, "[MOON]"},
      {"MOON", A, F, "lun"},
      {"", A, R, " "},    // empty word: blank
      {" x", E, R, " "},  // starts with a space: blank
      {"big sun", A, R, "ka"},
  };
  for (const Row& c : cases)
    EXPECT_EQ(word_text(d, c.word, c.mode, c.letter_case), c.want)
        << c.word << " mode " << direction(c.mode).label << " fold "
        << (c.letter_case == Case::fold);
}

TEST(TranslateWordTest, MissOfAnyLengthComesBackWhole) {
  Dictionary d;
  std::string word(100'000, 'w');
  EXPECT_EQ(word_text(d, word, Mode::automatic, Case::respect), "[" + word + "]");
  EXPECT_EQ(word_text(d, "x", Mode::galactic, Case::respect), "[x]");
}

TEST(DirectionTest, SearchOrders) {
  const auto order = [](Mode mode) {
    const SearchOrder& s = direction(mode).searched;
    return std::vector<Column>(s.begin(), s.end());
  };
  EXPECT_EQ(order(Mode::english), std::vector<Column>{kEngColumn});
  EXPECT_EQ(order(Mode::galactic), std::vector<Column>{kGalColumn});
  EXPECT_EQ(order(Mode::automatic), (std::vector<Column>{kEngColumn, kGalColumn}));
}

TEST(DirectionTest, RowsNameEveryDirection) {
  for (const Direction& d : kDirections) {
    EXPECT_EQ(&direction(d.mode), &d);
    EXPECT_NE(d.next, d.mode);
    EXPECT_TRUE(d.option_help.starts_with("  " + std::string(d.option) + " "));
    EXPECT_GT(d.searched.count, 0u);
  }
  // "!" visits every direction once before it comes back.
  Mode m = Mode::english;
  for (std::size_t i = 0; i < kDirections.size(); ++i) m = direction(m).next;
  EXPECT_EQ(m, Mode::english);
}

TEST(SeparatorsTest, ExactlyTheListedCharacters) {
  std::string seps;
  for (int c = 0; c < 256; ++c)
    if (is_separator(static_cast<char>(c))) seps.push_back(static_cast<char>(c));
  EXPECT_EQ(seps.size(), 38u);
  for (char c : std::string("'-<>{}\t\r\x1a\x80\xff"))
    EXPECT_FALSE(is_separator(c)) << int(c);
  EXPECT_FALSE(is_separator('\0'));
  EXPECT_EQ(kSeparators, oracle::kSeparators);
}

}  // namespace
}  // namespace kez
