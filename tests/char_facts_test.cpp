// The table of character facts against unicode.h for every code point and
// against the Unicode Character Database's files for what makes a code point
// simple; the keys of simple words against those of unicode.h.
#include "core/text/char_facts.h"

#include <gtest/gtest.h>

#include "unicode_data_files.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace kez::unicode {
namespace {

std::string utf8(char32_t code) {
  std::string out;
  encode(code, out);
  return out;
}

std::string hex(char32_t code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(code));
  return buf;
}

/// Calls `check(code)` for every code point but the surrogates.
template <class Check>
void every_code_point(Check&& check) {
  for (char32_t code = 0; code <= 0x10FFFF; ++code)
    if (code < 0xD800 || code > 0xDFFF) check(code);
}

/// Counts the failures of a sweep and keeps the first few to be shown.
struct Failures {
  std::size_t count = 0;
  std::string shown;
  void check(bool ok, char32_t code, std::string_view what) {
    if (ok || ++count > 20) return;
    ((shown += hex(code)) += ' ') += what;
    shown += '\n';
  }
};

/// One table for the sweeps of every code point, which fill all its pages.
FactTable& full_table() {
  static FactTable facts;
  return facts;
}

TEST(CharFactsTest, AgreeWithUnicodeForEveryCodePoint) {
  FactTable& facts = full_table();
  Failures bad;
  every_code_point([&](char32_t code) {
    const Char c{code, 1, true};
    const Fact f = facts.of(c);
    bad.check(f.kind() == kind(c), code, "kind");
    bad.check(f.letter() == letter(c), code, "letter");
    bad.check(f.upper() == upper(c), code, "upper");
    bad.check(f.mark() == mark(c), code, "mark");
    if (!f.simple()) {
      bad.check(f.fold() == 0 && f.fold_utf8().empty(), code, "fold of a non-simple");
      return;
    }
    const std::string text = utf8(code);
    bad.check(exact_key(text) == text, code, "exact key");
    bad.check(folded_key(text) == utf8(f.fold()), code, "fold");
    bad.check(f.fold_utf8() == utf8(f.fold()), code, "fold's UTF-8");
    bad.check(facts.of(f.fold()).simple(), code, "fold not simple");
  });
  EXPECT_EQ(bad.count, 0u) << bad.shown;
}

TEST(CharFactsTest, SimpleCodePoints) {
  struct Case {
    char32_t code;
    bool simple;
    char32_t fold;
  };
  const Case cases[] = {
      {U'A', true, U'a'},
      {U'z', true, U'z'},
      {U'\'', true, U'\''},
      {0x00C4, true, 0x00E4},  // Ä
      {0x0416, true, 0x0436},  // Ж
      {0x03A3, true, 0x03C3},  // Σ
      {0x03C2, true, 0x03C3},  // final sigma folds as sigma
      {0x017F, true, U's'},    // long s
      {0x023A, true, 0x2C65},  // a fold longer than its character
      {0x1100, true, 0x1100},  // a Hangul initial consonant composes with what follows
      {0xAC00, true, 0xAC00},  // a Hangul syllable
      {0x1F600, true, 0x1F600},
      {0x0390, true, 0x0390},  // folds to its decomposition, whose NFC is itself
      // Folds to several code points, in NFC too.
      {0x00DF, false, 0},  // ß
      {0x0130, false, 0},  // İ
      {0x1E9E, false, 0},  // ẞ
      {0x1FB3, false, 0},
      {0xFB01, false, 0},
      // Their exact keys are not themselves.
      {0x2019, false, 0},
      {0x00AD, false, 0},
      {0x200C, false, 0},
      {0x200D, false, 0},
      {0x2060, false, 0},
      {0x212A, false, 0},  // Kelvin: NFC is K
      {0x2126, false, 0},  // Ohm: NFC is omega
      // Compose with what comes before them, or are reordered.
      {0x0301, false, 0},
      {0x0345, false, 0},
      {0x0BBE, false, 0},  // a mark of combining class 0
      {0x1161, false, 0},
      {0x11A8, false, 0},
      {0x1FBE, false, 0},  // NFC is iota
  };
  FactTable facts;
  for (const Case& c : cases) {
    const Fact f = facts.of(c.code);
    EXPECT_EQ(f.simple(), c.simple) << hex(c.code);
    EXPECT_EQ(f.fold(), c.fold) << hex(c.code);
  }
  const Fact invalid = facts.of(decode("\xFF", 0));
  EXPECT_EQ(invalid.kind(), Kind::word);
  EXPECT_FALSE(invalid.letter() || invalid.upper() || invalid.mark() || invalid.simple());
}

// The Unicode Character Database's files, as far as simple code points need
// them.

using test::fields;
using test::header_version;
using test::parse_code_points;
using test::parse_hex;

/// The data of UnicodeData.txt, DerivedNormalizationProps.txt and
/// CaseFolding.txt that tells the simple code points; `missing` says why it
/// cannot be used, when it cannot.
struct Database {
  std::optional<std::string> missing;
  std::vector<bool> mark = std::vector<bool>(0x110000, false);
  std::vector<bool> combining = std::vector<bool>(0x110000, false);  // class not 0
  std::vector<char> nfc_quick_check = std::vector<char>(0x110000, 'Y');
  std::unordered_map<char32_t, std::u32string> folding;  // statuses C and F

  Database() {
    const std::string dir = KEZ_UNICODE_DATA_DIR;
    std::ifstream data(dir + "/UnicodeData.txt");
    std::ifstream props(dir + "/DerivedNormalizationProps.txt");
    std::ifstream folds(dir + "/CaseFolding.txt");
    if (!data || !props || !folds) {
      missing =
          "UnicodeData.txt, DerivedNormalizationProps.txt or CaseFolding.txt "
          "not found in " +
          dir + " (Debian package unicode-data)";
      return;
    }
    std::string line;
    std::getline(props, line);
    const std::string props_version = header_version(line);
    std::getline(folds, line);
    const std::string folds_version = header_version(line);
    for (const std::string& version : {props_version, folds_version}) {
      if (version != unicode_version()) {
        missing = "the data files are of Unicode " + version + ", utf8proc of Unicode " +
                  std::string(unicode_version());
        return;
      }
    }
    // The ranges of the file ("<CJK Ideograph, First>" to "..., Last>") are
    // of no mark and of combining class 0, as the code points it leaves out.
    while (std::getline(data, line)) {
      const std::vector<std::string_view> f = fields(line);
      if (f.size() < 15) continue;
      const char32_t code = parse_hex(f[0]);
      mark[code] = f[2].starts_with('M');
      combining[code] = f[3] != "0";
    }
    while (std::getline(props, line)) {
      const std::vector<std::string_view> f = fields(line);
      if (line.starts_with('#') || f.size() < 3 || f[1] != " NFC_QC") continue;
      const std::size_t dots = f[0].find("..");
      const char32_t first = parse_hex(f[0].substr(0, dots));
      const char32_t last =
          dots == std::string_view::npos ? first : parse_hex(f[0].substr(dots + 2));
      for (char32_t c = first; c <= last; ++c) nfc_quick_check[c] = f[2][1];
    }
    while (std::getline(folds, line)) {
      const std::vector<std::string_view> f = fields(line);
      if (line.starts_with('#') || f.size() < 3 || (f[1] != " C" && f[1] != " F"))
        continue;
      folding[parse_hex(f[0])] = parse_code_points(f[2]);
    }
  }

  /// True when `code` is simple but for its fold.
  bool stable_alone(char32_t code) const {
    return code != 0x2019 && !invisible_joiner(code) && !mark[code] && !combining[code] &&
           nfc_quick_check[code] == 'Y';
  }

  /// The fold of `code` when it is simple, else nothing: its folding, in
  /// NFC when it is several code points (U+0390 folds to its decomposition).
  std::optional<char32_t> simple_fold(char32_t code) const {
    if (!stable_alone(code)) return std::nullopt;
    const auto at = folding.find(code);
    if (at == folding.end()) return code;
    std::u32string fold = at->second;
    if (fold.size() > 1) {
      std::string text;
      for (char32_t c : fold) encode(c, text);
      const std::string nfc = exact_key(text);
      const Char first = decode(nfc, 0);
      if (first.size != nfc.size()) return std::nullopt;
      fold = first.code;
    }
    if (!stable_alone(fold[0])) return std::nullopt;
    return fold[0];
  }
};

TEST(CharFactsDataTest, SimpleCodePointsAgree) {
  const Database db;
  if (db.missing) GTEST_SKIP() << *db.missing;
  FactTable& facts = full_table();
  Failures bad;
  every_code_point([&](char32_t code) {
    const std::optional<char32_t> fold = db.simple_fold(code);
    const Fact f = facts.of(code);
    bad.check(f.simple() == fold.has_value(), code, "simple");
    if (fold && f.simple()) bad.check(f.fold() == *fold, code, "fold");
  });
  EXPECT_EQ(bad.count, 0u) << bad.shown;
}

// A word of pieces drawn from ASCII, Latin, Greek, Cyrillic and Hangul, with
// combining marks, decomposed letters, U+2019, joiners and invalid bytes.
// simple_keys, where it answers, and keys_of always give the keys of unicode.h.
TEST(CharFactsTest, SimpleKeysAreTheKeysOfRandomWords) {
  const std::string_view pieces[] = {
      "Fahrrad",    "STRASSEN", "a",       "Z",      "k",       "s",      "'",
      "-",          "7",        "\u00E4",  "\u00D6", "\u00DF",  "\u00FF", "\u00C5",
      "\u0100",     "\u017F",   "\u0178",  "\u023A", "\u01C5",  "\u0130", "\u0131",
      "\u1E9E",     "\u03A3",   "\u03C3",  "\u03C2", "\u0390",  "\u03B1", "\u1FB3",
      "\u0416",     "\u0436",   "\u0401",  "\u0451", "\u0301",  "\u0308", "\u0345",
      "\u0327",     "e\u0301",  "A\u030A", "\u1100", "\u1161",  "\u11A8", "\uAC00",
      "\u2019",     "\u00AD",   "\u200D",  "\u212A", "\u2126",  "\u4E2D", "\U0001F600",
      "\U00010400", "\xFF",     "\xC3",    "\x80",   "\xE2\x82"};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(1, 12);
  FactTable facts;
  std::string word, exact, folded;
  std::size_t simple = 0, words = 20000;
  for (std::size_t i = 0; i < words; ++i) {
    word.clear();
    // Half the words from the first 32 pieces alone, which are mostly
    // simple, so that both answers are common.
    const std::size_t limit = i % 2 ? 32 : std::size(pieces);
    for (int n = length(random); n > 0; --n) word += pieces[piece(random) % limit];
    keys_of(word, facts, exact, folded);
    ASSERT_EQ(exact, exact_key(word)) << word;
    ASSERT_EQ(folded, folded_key(word)) << word;
    if (!simple_keys(word, facts, folded)) continue;
    ++simple;
    ASSERT_EQ(exact_key(word), word) << word;
    ASSERT_EQ(folded, folded_key(word)) << word;
  }
  EXPECT_GT(simple, words / 10);
  EXPECT_LT(simple, words * 9 / 10);
}

TEST(CharFactsTest, SimpleKeysOfWords) {
  struct Case {
    std::string_view word;
    std::optional<std::string_view> folded;  // nothing: not simple
  };
  const Case cases[] = {
      {"", ""},
      {"Fahrrad", "fahrrad"},
      {"Universit\u00E4tsplatz", "universit\u00E4tsplatz"},
      {"Gespr\u00E4ch", "gespr\u00E4ch"},
      {"\u00C4RGER", "\u00E4rger"},
      {"\u041C\u043E\u0441\u043A\u0432\u0430", "\u043C\u043E\u0441\u043A\u0432\u0430"},
      {"\u041F\u0420\u0418\u0412\u0415\u0422", "\u043F\u0440\u0438\u0432\u0435\u0442"},
      {"\u03A3\u039F\u03A6\u039F\u03A3", "\u03C3\u03BF\u03C6\u03BF\u03C3"},
      {"\u03C3\u03BF\u03C6\u03BF\u03C2", "\u03C3\u03BF\u03C6\u03BF\u03C3"},
      {"KEZ-Translator's", "kez-translator's"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "abcdefghijklmnopqrstuvwxyz0123"},
      {"\u023A\u023A\u023A\u023A\u023A\u023A\u023A\u023A\u023A\u023A",  // longer folded
       "\u2C65\u2C65\u2C65\u2C65\u2C65\u2C65\u2C65\u2C65\u2C65\u2C65"},
      {"CAF\xC9", "caf\xC9"},
      {"\xFF"
       "E\xFF",
       "\xFF"
       "e\xFF"},
      {"Stra\u00DFe", std::nullopt},
      {"\u0130stanbul", std::nullopt},
      {"don\u2019t", std::nullopt},
      {"cafe\u0301", std::nullopt},
      {"co\u00ADop", std::nullopt},
      {"\u1100\u1161", std::nullopt},
  };
  FactTable facts;
  std::string folded = "left over from an earlier word";
  for (const Case& c : cases) {
    const bool simple = simple_keys(c.word, facts, folded);
    EXPECT_EQ(simple, c.folded.has_value()) << c.word;
    if (simple && c.folded) {
      EXPECT_EQ(folded, *c.folded) << c.word;
      EXPECT_EQ(folded, folded_key(c.word)) << c.word;
    }
  }
}

}  // namespace
}  // namespace kez::unicode
