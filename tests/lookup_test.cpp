#include "core/lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(JcmpTest, CaseSettingFoldsOnlyAsciiLetters) {
  EXPECT_EQ(jcmp("abc", "abc", 1), 0);
  EXPECT_NE(jcmp("abc", "aBc", 1), 0);
  EXPECT_EQ(jcmp("abc", "aBc", 0), 0);
  EXPECT_EQ(jcmp("*QUIT", "*quit", 0), 0);
  EXPECT_NE(jcmp("\xc3\xa4", "\xc3\x84", 0), 0);  // beyond ASCII: as they stand
  EXPECT_NE(jcmp("[", "{", 0), 0);                // not letters: not folded
  EXPECT_NE(jcmp("ab", "abc", 0), 0);
  EXPECT_NE(jcmp("", "a", 1), 0);
}

TEST(LookupTest, LowestSlotWinsUnderTheCaseInForceAtTheCall) {
  Dictionary d = fixture();
  struct Case {
    std::string word;
    int CASE;
    int eng_slot;  // slot found by English text, -1 for none
    int gal_slot;  // slot found by galactic text
  };
  const std::vector<Case> cases = {
      {"Sun", 1, 0, -1},
      {"sun", 1, 1, -1},
      {"SUN", 1, -1, -1},
      {"SUN", 0, 0, -1},
      {"sun", 0, 0, -1},
      {"moon", 1, 2, -1},
      {"lun", 1, -1, 2},
      {"LUN", 0, -1, 2},
      {"vel", 1, 5, 1},
      {"VEL", 0, 5, 1},
      {"", 1, 6, -1},
      {"big sun", 1, 7, -1},
      {"\xc3\x84pfel", 0, 8, -1},
      {"\xc3\xa4pfel", 0, -1, -1},
      {"TOR", 0, -1, 0},
  };
  for (const Case& c : cases) {
    const vocent* e = find_by_eng(d, c.word, c.CASE);
    const vocent* g = find_by_gal(d, c.word, c.CASE);
    EXPECT_EQ(e ? e - d.voc().data() : -1, c.eng_slot) << c.word << " CASE " << c.CASE;
    EXPECT_EQ(g ? g - d.voc().data() : -1, c.gal_slot) << c.word << " CASE " << c.CASE;
  }
}

TEST(LookupTest, AppendedDuplicateDoesNotWin) {
  Dictionary d = fixture();
  d.append("moon", "new");
  d.append("MOON", "caps");
  std::string bad;
  EXPECT_EQ(findgal(d, "moon", 1, bad), "lun");
  EXPECT_EQ(findgal(d, "MOON", 1, bad), "caps");
  EXPECT_EQ(findgal(d, "MOON", 0, bad), "lun");
  d.append("comet", "kom");
  EXPECT_EQ(findgal(d, "Comet", 0, bad), "kom");
}

TEST(TransTest, ModesAndMisses) {
  Dictionary d = fixture();
  struct Case {
    std::string word;
    int mode;
    int CASE;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"moon", kEnglishInput, 1, "lun"},
      {"lun", kEnglishInput, 1, "[lun]"},  // galactic only: missed in mode 0
      {"lun", kGalacticInput, 1, "moon"},
      {"moon", kGalacticInput, 1, "[moon]"},
      {"lun", kAutomatic, 1, "moon"},  // galactic only: English partner
      {"vel", kAutomatic, 1, "echo"},  // in both columns: English wins
      {"comet", kAutomatic, 1, "[comet]"},
      {"MOON", kAutomatic, 1, "[MOON]"},
      {"MOON", kAutomatic, 0, "lun"},
      {"", kAutomatic, 1, " "},       // empty word: blank
      {" x", kEnglishInput, 1, " "},  // starts with a space: blank
      {"big sun", kAutomatic, 1, "ka"},
  };
  std::string bad;
  for (const Case& c : cases)
    EXPECT_EQ(trans(d, c.word, c.mode, c.CASE, bad), c.want)
        << c.word << " mode " << c.mode << " CASE " << c.CASE;
}

TEST(TransTest, MissOfAnyLengthComesBackWhole) {
  Dictionary d;
  std::string word(100'000, 'w');
  std::string bad;
  EXPECT_EQ(trans(d, word, kAutomatic, 1, bad), "[" + word + "]");
  EXPECT_EQ(findeng(d, "x", 1, bad), "[x]");
}

TEST(SeparatorsTest, ExactlyTheListedCharacters) {
  std::string seps;
  for (int c = 0; c < 256; ++c)
    if (is_separator(static_cast<char>(c))) seps.push_back(static_cast<char>(c));
  EXPECT_EQ(seps.size(), 38u);
  for (char c : std::string("'-<>{}\t\r\x1a\x80\xff"))
    EXPECT_FALSE(is_separator(c)) << int(c);
  EXPECT_FALSE(is_separator('\0'));
}

}  // namespace
}  // namespace kez
