// The Unicode of text mode: strict decoding, the keys a word is looked up
// by, the capitals a translation takes over, and, for every code point, the
// categories, case mappings, case folding, white space and what NFC leaves
// alone against the Unicode Character Database's own files.
#include "core/text/unicode.h"

#include <gtest/gtest.h>

#include "unicode_data_files.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kez::unicode {
namespace {

using namespace std::literals;

/// `text`'s characters as decode reads them: "U+E9" for a code point, "xC3"
/// for an invalid byte, separated by spaces.
std::string decoded(std::string_view text) {
  std::string out;
  char buf[16];
  for (std::size_t at = 0; at < text.size();) {
    const Char c = decode(text, at);
    std::snprintf(buf, sizeof buf, c.valid ? "U+%X" : "x%02X",
                  static_cast<unsigned>(c.code));
    if (!out.empty()) out += ' ';
    out += buf;
    at += c.size;
  }
  return out;
}

TEST(UnicodeTest, DecodesStrictUtf8) {
  struct Case {
    std::string_view bytes;
    std::string_view chars;
  };
  const Case cases[] = {
      // The shortest and longest code point of each length.
      {"\x00\x7F"sv, "U+0 U+7F"},
      {"\xC2\x80\xDF\xBF", "U+80 U+7FF"},
      {"\xE0\xA0\x80\xEF\xBF\xBF", "U+800 U+FFFF"},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "U+10000 U+10FFFF"},
      {"\xED\x9F\xBF\xEE\x80\x80", "U+D7FF U+E000"},  // either side of the surrogates
      // Overlong forms.
      {"\xC0\x80", "xC0 x80"},
      {"\xC1\xBF", "xC1 xBF"},
      {"\xE0\x80\x80", "xE0 x80 x80"},
      {"\xE0\x9F\xBF", "xE0 x9F xBF"},
      {"\xF0\x8F\xBF\xBF", "xF0 x8F xBF xBF"},
      // Surrogates, and past U+10FFFF.
      {"\xED\xA0\x80", "xED xA0 x80"},
      {"\xED\xBF\xBF", "xED xBF xBF"},
      {"\xF4\x90\x80\x80", "xF4 x90 x80 x80"},
      {"\xF5\x80\x80\x80", "xF5 x80 x80 x80"},
      {"\xF8\x88\x80\x80\x80", "xF8 x88 x80 x80 x80"},
      {"\xFE\xFF", "xFE xFF"},
      // Continuation bytes on their own.
      {"\x80", "x80"},
      {"a\xBF"
       "b",
       "U+61 xBF U+62"},
      // Cut short by the end, or by a byte that does not continue it.
      {"\xC3", "xC3"},
      {"\xE2\x82", "xE2 x82"},
      {"\xF0\x9F\x98", "xF0 x9F x98"},
      {"\xE2\x82"
       "A",
       "xE2 x82 U+41"},
      {"\xC3\xC3\xA9", "xC3 U+E9"},
      {"\xF0\x9F\x98\xE2\x82\xAC", "xF0 x9F x98 U+20AC"},
  };
  for (const Case& c : cases) EXPECT_EQ(decoded(c.bytes), c.chars) << c.chars;
}

TEST(UnicodeTest, EncodeAndDecodeRoundTripEveryCodePoint) {
  std::string text;
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    text.clear();
    encode(code, text);
    const Char c = decode(text, 0);
    ASSERT_TRUE(c.valid && c.code == code && c.size == text.size())
        << "U+" << std::hex << static_cast<unsigned>(code);
  }
}

TEST(UnicodeTest, Joiners) {
  struct Case {
    char32_t code;
    bool apostrophe, hyphen, invisible;
  };
  const Case cases[] = {
      {0x0027, true, false, false}, {0x2019, true, false, false},
      {0x002D, false, true, false}, {0x2010, false, true, false},
      {0x2011, false, true, false}, {0x00AD, false, false, true},
      {0x200C, false, false, true}, {0x200D, false, false, true},
      {0x2060, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kind(Char{c.code, 1, true}), Kind::joiner)
        << std::hex << static_cast<unsigned>(c.code);
    EXPECT_EQ(apostrophe(c.code), c.apostrophe)
        << std::hex << static_cast<unsigned>(c.code);
    EXPECT_EQ(hyphen(c.code), c.hyphen) << std::hex << static_cast<unsigned>(c.code);
    EXPECT_EQ(invisible_joiner(c.code), c.invisible)
        << std::hex << static_cast<unsigned>(c.code);
  }
  // An invalid byte is part of a word, and never a letter.
  const Char invalid = decode("\xE9", 0);
  EXPECT_EQ(kind(invalid), Kind::word);
  EXPECT_FALSE(letter(invalid) || cased(invalid) || counted_cased(invalid));
}

TEST(UnicodeTest, Keys) {
  struct Case {
    std::string_view word, exact, folded;
  };
  const Case cases[] = {
      {"Hello", "Hello", "hello"},
      {"it's", "it's", "it's"},
      {"don\u2019t", "don't", "don't"},
      {"cafe\u0301", "caf\u00E9", "caf\u00E9"},  // NFD to NFC
      {"\u00C9cole", "\u00C9cole", "\u00E9cole"},
      {"E\u0301COLE", "\u00C9COLE", "\u00E9cole"},
      {"\u0130stanbul", "\u0130stanbul", "i\u0307stanbul"},  // not Turkic
      {"stra\u00DFe", "stra\u00DFe", "strasse"},
      {"STRASSE", "STRASSE", "strasse"},
      {"STRA\u1E9EE", "STRA\u1E9EE", "strasse"},
      {"\u03A3\u039F\u03A6\u039F\u03A3", "\u03A3\u039F\u03A6\u039F\u03A3",
       "\u03C3\u03BF\u03C6\u03BF\u03C3"},
      {"\u03C3\u03BF\u03C6\u03BF\u03C2", "\u03C3\u03BF\u03C6\u03BF\u03C2",
       "\u03C3\u03BF\u03C6\u03BF\u03C3"},
      {"\u01C5emal", "\u01C5emal", "\u01C6emal"},
      {"Gr\u00F6\u00DFenwahn", "Gr\u00F6\u00DFenwahn", "gr\u00F6ssenwahn"},
      {"\u65E5\u672C\u8A9E", "\u65E5\u672C\u8A9E", "\u65E5\u672C\u8A9E"},
      {"\u1100\u1161\u11A8", "\uAC01", "\uAC01"},  // Hangul jamo composed
      // The invisible joiners go; the visible ones stay.
      {"co\u00ADop", "coop", "coop"},
      {"A\u200Db\u200Cc\u2060d", "Abcd", "abcd"},
      {"e\u00AD\u0301", "\u00E9", "\u00E9"},  // dropped before NFC
      {"well-known", "well-known", "well-known"},
      // Invalid bytes stay as they are, between runs normalised apart.
      {"caf\xE9", "caf\xE9", "caf\xE9"},
      {"CAF\xC9", "CAF\xC9", "caf\xC9"},
      {"\xFF"
       "E\u0301\xFF",
       "\xFF\u00C9\xFF", "\xFF\u00E9\xFF"},
      {"e\xFF\u0301", "e\xFF\u0301", "e\xFF\u0301"},
      // Folded after NFC: U+0345 is reordered after U+0301 and composed
      // before it folds to iota.
      {"\u03B1\u0345\u0301", "\u1FB4", "\u03AC\u03B9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exact_key(c.word), c.exact) << c.word;
    EXPECT_EQ(folded_key(c.word), c.folded) << c.word;
  }
  EXPECT_NE(folded_key("\u0130stanbul"), folded_key("istanbul"));
}

TEST(UnicodeTest, CarriesCapitals) {
  struct Case {
    std::string_view word, translation, result;
  };
  const Case cases[] = {
      {"Hello", "zoxi", "Zoxi"},
      {"HELLO", "zoxi", "ZOXI"},
      {"A", "zoxi", "Zoxi"},  // one cased letter: the first capital only
      {"HeLLO", "zoxi", "Zoxi"},
      {"hello", "Zoxi", "Zoxi"},
      {"hELLO", "zoxi", "zoxi"},
      {"123", "zoxi", "zoxi"},
      // ß has no simple uppercase: not counted, and kept.
      {"STRA\u00DFE", "stra\u00DFe", "STRA\u00DFE"},
      {"\u03A3\u039F\u03A6\u039F\u03A3", "\u03C3\u03BF\u03C6\u03BF\u03C2",
       "\u03A3\u039F\u03A6\u039F\u03A3"},
      // U+02BB is a letter but not cased: skipped in both.
      {"\u02BB"
       "Aina",
       "\u02BB"
       "aina",
       "\u02BB"
       "Aina"},
      // Title case, not upper case, for the first letter.
      {"\u01C5emal", "\u01C6emal", "\u01C5emal"},
      {"Hello", "\u01C6emal", "\u01C5emal"},
      {"\u01C4EMAL", "\u01C6emal", "\u01C4EMAL"},
      // Invalid bytes are never cased.
      {"\xC9"
       "COLE",
       "zoxi", "ZOXI"},
      {"Hello", "\xE9toile", "\xE9Toile"},
      {"HELLO", "caf\xE9", "CAF\xE9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(carry_capitals(c.word, c.translation), c.result)
        << c.word << " " << c.translation;
}

// The Unicode Character Database as the files of the system give it.

using test::fields;
using test::header_version;
using test::parse_code_points;
using test::parse_hex;

/// The data of the files the tests compare with; a file that is missing
/// leaves its part empty.
struct Database {
  std::string dir = KEZ_UNICODE_DATA_DIR;
  // UnicodeData.txt: general category of every code point ("Cn" where it
  // has none) and the simple uppercase and titlecase mappings.
  bool have_unicode_data = false;
  std::string unicode_data_version;  // ReadMe.txt's, as the file has none
  std::set<std::string, std::less<>> category_names;  // what `category` views
  std::vector<std::string_view> category = std::vector<std::string_view>(0x110000, "Cn");
  std::unordered_map<char32_t, char32_t> upper, title;
  char32_t first_combining = 0x110000;  // the first with a combining class
  // CaseFolding.txt: the full folding, statuses C and F.
  bool have_case_folding = false;
  std::string case_folding_version;
  std::unordered_map<char32_t, std::u32string> folding;
  // DerivedNormalizationProps.txt: the first code point whose quick check
  // for NFC is not Yes.
  bool have_normalization_props = false;
  std::string normalization_props_version;
  char32_t first_not_nfc_yes = 0x110000;
  // PropList.txt: White_Space.
  bool have_prop_list = false;
  std::string prop_list_version;
  std::vector<bool> white_space = std::vector<bool>(0x110000, false);

  Database() {
    read_unicode_data();
    read_case_folding();
    read_normalization_props();
    read_prop_list();
  }

  void read_unicode_data() {
    std::ifstream in(dir + "/UnicodeData.txt");
    if (!in) return;
    have_unicode_data = true;
    std::string line;
    char32_t range_first = 0;
    while (std::getline(in, line)) {
      const std::vector<std::string_view> f = fields(line);
      if (f.size() < 15) continue;
      const char32_t code = parse_hex(f[0]);
      const std::string_view gc = *category_names.emplace(f[2]).first;
      if (f[1].ends_with(", First>")) {
        range_first = code;
        continue;
      }
      const char32_t first = f[1].ends_with(", Last>") ? range_first : code;
      for (char32_t c = first; c <= code; ++c) category[c] = gc;
      if (f[3] != "0") first_combining = std::min(first_combining, first);
      const char32_t up = f[12].empty() ? code : parse_hex(f[12]);
      // An empty titlecase mapping is the uppercase one.
      const char32_t ti = f[14].empty() ? up : parse_hex(f[14]);
      if (up != code) upper[code] = up;
      if (ti != code) title[code] = ti;
    }
    std::ifstream readme(dir + "/ReadMe.txt");
    while (std::getline(readme, line)) {
      const std::size_t at = line.find("for Version ");
      if (at == std::string::npos) continue;
      const std::size_t from = at + 12;
      unicode_data_version = line.substr(from, line.find(' ', from) - from);
      break;
    }
  }

  void read_case_folding() {
    std::ifstream in(dir + "/CaseFolding.txt");
    if (!in) return;
    have_case_folding = true;
    std::string line;
    std::getline(in, line);
    case_folding_version = header_version(line);
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      const std::vector<std::string_view> f = fields(line);
      if (f.size() < 3) continue;
      if (f[1] == " C" || f[1] == " F")
        folding[parse_hex(f[0])] = parse_code_points(f[2]);
    }
  }

  void read_normalization_props() {
    std::ifstream in(dir + "/DerivedNormalizationProps.txt");
    if (!in) return;
    have_normalization_props = true;
    std::string line;
    std::getline(in, line);
    normalization_props_version = header_version(line);
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      const std::vector<std::string_view> f = fields(line);
      if (f.size() < 3 || f[1] != " NFC_QC") continue;
      const char32_t first = parse_hex(f[0].substr(0, f[0].find("..")));
      first_not_nfc_yes = std::min(first_not_nfc_yes, first);
    }
  }

  void read_prop_list() {
    std::ifstream in(dir + "/PropList.txt");
    if (!in) return;
    have_prop_list = true;
    std::string line;
    std::getline(in, line);
    prop_list_version = header_version(line);
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      const std::vector<std::string_view> f = fields(line);
      if (f.size() < 2 || !f[1].starts_with(" White_Space")) continue;
      const std::size_t dots = f[0].find("..");
      const char32_t first = parse_hex(f[0].substr(0, dots));
      const char32_t last =
          dots == std::string_view::npos ? first : parse_hex(f[0].substr(dots + 2));
      for (char32_t c = first; c <= last; ++c) white_space[c] = true;
    }
  }
};

const Database& database() {
  static const Database db;
  return db;
}

/// Why a check against file `name` of version `version` cannot run, or
/// nothing when it can.
std::optional<std::string> unusable(bool have, const char* name,
                                    const std::string& version) {
  if (!have)
    return std::string(name) + " not found in " + database().dir +
           " (Debian package unicode-data)";
  if (version != unicode_version())
    return std::string(name) + " is of Unicode " +
           (version.empty() ? "(unknown)" : version) + ", utf8proc of Unicode " +
           std::string(unicode_version());
  return std::nullopt;
}

/// The mismatches of a sweep: counted, and the first few kept to be shown.
class Mismatches {
 public:
  /// Counts a mismatch of `what` at `code` (of `category`) unless `ok`.
  void check(bool ok, char32_t code, std::string_view what,
             std::string_view category = {}) {
    if (ok) return;
    if (++count_ <= 20) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "U+%04X ", static_cast<unsigned>(code));
      shown_ += buf;
      shown_ += what;
      if (!category.empty()) (shown_ += ", category ") += category;
      shown_ += '\n';
    }
  }
  std::size_t count() const { return count_; }
  const std::string& shown() const { return shown_; }

 private:
  std::size_t count_ = 0;
  std::string shown_;
};

/// Calls `check(code, utf8)` for every code point but the surrogates.
template <class Check>
void every_code_point(Check&& check) {
  std::string utf8;
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    utf8.clear();
    encode(code, utf8);
    check(code, utf8);
  }
}

std::string utf8(const std::u32string& codes) {
  std::string out;
  for (char32_t c : codes) encode(c, out);
  return out;
}

TEST(UnicodeDataTest, CategoriesAgree) {
  const Database& db = database();
  if (auto why =
          unusable(db.have_unicode_data, "UnicodeData.txt", db.unicode_data_version))
    GTEST_SKIP() << *why;
  Mismatches bad;
  every_code_point([&](char32_t code, const std::string&) {
    const std::string_view gc = db.category[code];
    const Char c{code, 1, true};
    const bool lu = gc == "Lu", ll = gc == "Ll", lt = gc == "Lt";
    const bool has_upper = db.upper.contains(code);
    bad.check(letter(c) == (gc[0] == 'L'), code, "letter", gc);
    bad.check(mark(c) == (gc[0] == 'M'), code, "mark", gc);
    bad.check(upper(c) == lu, code, "upper", gc);
    bad.check(title(c) == lt, code, "title", gc);
    bad.check(cased(c) == (lu || ll || lt), code, "cased", gc);
    bad.check(counted_cased(c) == (lu || lt || (ll && has_upper)), code, "counted cased",
              gc);
  });
  EXPECT_EQ(bad.count(), 0u) << bad.shown();
}

TEST(UnicodeDataTest, SimpleCaseMappingsAgree) {
  const Database& db = database();
  if (auto why =
          unusable(db.have_unicode_data, "UnicodeData.txt", db.unicode_data_version))
    GTEST_SKIP() << *why;
  auto mapped = [](const std::unordered_map<char32_t, char32_t>& map, char32_t code) {
    const auto at = map.find(code);
    return at == map.end() ? code : at->second;
  };
  Mismatches bad;
  std::string expected;
  every_code_point([&](char32_t code, const std::string& text) {
    // "AB" makes the whole translation upper case, "Ab" its first cased
    // letter title case.
    expected.clear();
    encode(mapped(db.upper, code), expected);
    bad.check(carry_capitals("AB", text) == expected, code, "simple uppercase");
    const std::string_view gc = db.category[code];
    const bool is_cased = gc == "Lu" || gc == "Ll" || gc == "Lt";
    expected.clear();
    encode(is_cased ? mapped(db.title, code) : code, expected);
    bad.check(carry_capitals("Ab", text) == expected, code, "simple titlecase");
  });
  EXPECT_EQ(bad.count(), 0u) << bad.shown();
}

TEST(UnicodeDataTest, FullCaseFoldingAgrees) {
  const Database& db = database();
  if (auto why =
          unusable(db.have_case_folding, "CaseFolding.txt", db.case_folding_version))
    GTEST_SKIP() << *why;
  Mismatches bad;
  every_code_point([&](char32_t code, const std::string& text) {
    // The exact key, each of its characters by its folding, in NFC.
    std::u32string folded;
    const std::string exact = exact_key(text);
    for (std::size_t at = 0; at < exact.size();) {
      const Char c = decode(exact, at);
      const auto f = db.folding.find(c.code);
      folded += f == db.folding.end() ? std::u32string(1, c.code) : f->second;
      at += c.size;
    }
    const std::string expected = exact_key(utf8(folded));
    const std::string key = folded_key(text);
    bad.check(key == expected, code, "folded key");
    bad.check(exact_key(key) == key, code, "folded key not in NFC");
  });
  EXPECT_EQ(bad.count(), 0u) << bad.shown();
}

// The keys take a text of characters below U+0300 as NFC without asking
// utf8proc: none of them combines or has a quick check for NFC but Yes.
TEST(UnicodeDataTest, TextBelowU0300IsNfc) {
  const Database& db = database();
  if (auto why =
          unusable(db.have_unicode_data, "UnicodeData.txt", db.unicode_data_version))
    GTEST_SKIP() << *why;
  if (auto why = unusable(db.have_normalization_props, "DerivedNormalizationProps.txt",
                          db.normalization_props_version))
    GTEST_SKIP() << *why;
  EXPECT_GE(db.first_combining, 0x0300u);
  EXPECT_GE(db.first_not_nfc_yes, 0x0300u);
}

TEST(UnicodeDataTest, KindsAgree) {
  const Database& db = database();
  if (auto why =
          unusable(db.have_unicode_data, "UnicodeData.txt", db.unicode_data_version))
    GTEST_SKIP() << *why;
  if (auto why = unusable(db.have_prop_list, "PropList.txt", db.prop_list_version))
    GTEST_SKIP() << *why;
  const std::u32string joiners = {0x0027, 0x2019, 0x002D, 0x2010, 0x2011,
                                  0x00AD, 0x200C, 0x200D, 0x2060};
  Mismatches bad;
  every_code_point([&](char32_t code, const std::string& text) {
    const std::string_view gc = db.category[code];
    const Kind expected = joiners.find(code) != std::u32string::npos ? Kind::joiner
                          : db.white_space[code]                     ? Kind::white_space
                          : gc[0] == 'L' || gc[0] == 'M' || gc == "Nd" || gc == "Co"
                              ? Kind::word
                              : Kind::other;
    bad.check(kind(decode(text, 0)) == expected, code, "kind", gc);
  });
  EXPECT_EQ(bad.count(), 0u) << bad.shown();
}

}  // namespace
}  // namespace kez::unicode
