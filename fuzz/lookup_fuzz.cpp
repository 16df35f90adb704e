// Lookups on arbitrary tables: appends, loads that empty the table, case
// switches and lookups interleaved, each lookup checked in all three modes
// against a scan of a plain copy of the table. The dictionary answers its
// first lookups by a scan and builds its index after, so every input also
// ends with a round of lookups of the texts in the table under both case
// settings, by then through the index, updated by the appends since; and
// the table of finished translations that stream translation uses is
// checked against the same scan for each of those words.
#include <string>
#include <vector>

#include "core/dictionary.h"
#include "core/lookup.h"
#include "core/translation_table.h"
#include "core/word_index.h"
#include "fuzz_support.h"

namespace kez::fuzz {
namespace {

/// The bytes texts are made of: letters on both sides of the folding range,
/// the bytes next to A, Z, a and z, bytes from 128 up that look like letters
/// once their high bit goes, a space and a NUL.
constexpr char kAlphabet[16] = {'a', 'A', 'b',    'B',    'z',    'Z', '@', '[',
                                '`', '{', '\xC1', '\xE1', '\xDA', ' ', 'q', '\0'};

/// A text: a length byte, then one byte per character (below 128 a letter of
/// the alphabet, from 128 up the byte itself).
std::string text_from(Bytes& in) {
  const std::uint8_t head = in.byte();
  const std::size_t length = head & 0x80 ? 8 + (head & 0x3F) : head & 0x0F;
  std::string text;
  for (std::size_t i = 0; i < length && !in.empty(); ++i) {
    const std::uint8_t b = in.byte();
    text.push_back(b < 0x80 ? kAlphabet[b & 15] : static_cast<char>(b));
  }
  return text;
}

/// The letters of `text` whose bit is set in `mask` (taken round), in the
/// other case.
std::string flip_case(std::string text, std::uint8_t mask) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(mask >> (i % 8) & 1)) continue;
    char& c = text[i];
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

struct Tables {
  Dictionary dict;
  std::vector<PlainPair> plain;

  void append(const std::string& eng, const std::string& gal) {
    const bool stored = dict.append(eng, gal);
    check(stored == (plain.size() < Dictionary::kMaxPairs), "append stops at the cap");
    if (stored) plain.push_back({eng, gal});
  }

  /// Checks every lookup of `word` under `CASE`.
  void check_word(std::string_view word, int CASE) {
    const bool fold = CASE == 0;
    std::string bad;
    for (int mode : {kEnglishInput, kGalacticInput, kAutomatic}) {
      check_eq(trans(dict, word, mode, CASE, bad), plain_trans(plain, word, mode, CASE),
               "trans answers as a scan of the table");
    }
    const auto slot_of = [&](const vocent* p) {
      return p ? static_cast<int>(p - dict.voc().data()) : -1;
    };
    check(slot_of(find_by_eng(dict, word, CASE)) == plain_slot(plain, true, word, fold),
          "the English lookup finds the lowest slot");
    check(slot_of(find_by_gal(dict, word, CASE)) == plain_slot(plain, false, word, fold),
          "the galactic lookup finds the lowest slot");
  }

  /// Checks the finished translation of `word` in `table`, built for `mode`
  /// and `CASE`, when the word is one that stream translation can meet.
  void check_finished(const TranslationTable& table, std::string_view word, int mode,
                      int CASE) {
    if (word.empty() ||
        word.find_first_of(kReferenceSeparators) != std::string_view::npos)
      return;
    // The finder reads up to 8 bytes on either side of the word.
    std::string padded(16, '\0');
    padded.append(word).append(16, '\0');
    const char* at = padded.data() + 16;
    std::uint64_t prefix = load_prefix8(at, word.size());
    if (table.folds()) prefix = fold8(prefix);
    const TranslationTable::Entry* e = table.find(at, word.size(), prefix);
    const bool fold = CASE == 0;
    const bool found =
        (mode != kGalacticInput && plain_slot(plain, true, word, fold) >= 0) ||
        (mode != kEnglishInput && plain_slot(plain, false, word, fold) >= 0);
    const std::string want = plain_trans(plain, word, mode, CASE);
    if (!found) {
      check(e == nullptr, "a missed word is not in the table of finished translations");
    } else {
      check(e != nullptr, "a found word is in the table of finished translations");
      check_eq(table.text(*e), want + " ", "the finished translation is the scan's");
    }
  }
};

}  // namespace
}  // namespace kez::fuzz

KEZ_FUZZ_TARGET(lookup) {
  Bytes in(data, size);
  Tables t;
  int CASE = in.byte() & 1;
  while (!in.empty()) {
    const std::uint8_t op = in.byte();
    switch (op & 7) {
      case 0:
      case 1: {  // append a pair
        std::string eng = text_from(in);
        t.append(eng, text_from(in));
        break;
      }
      case 2:  // many pairs at once, so that the index must grow
        for (int i = 0, n = 1 + (op >> 3); i < n; ++i) {
          const std::string key = std::to_string(i) + (i % 3 ? "x" : "X");
          t.append(i % 2 ? key : "e" + key, "g" + flip_case(key, op));
        }
        break;
      case 3:  // switch the case setting
        CASE ^= 1;
        break;
      case 4: {  // look up a text of the table, its letters' case changed
        if (t.plain.empty()) break;
        const PlainPair& p = t.plain[in.byte() % t.plain.size()];
        t.check_word(flip_case(op & 8 ? p.eng : p.gal, in.byte()), CASE);
        break;
      }
      case 7:  // now and then a load, which empties the table
        if ((op >> 3) == 0) {
          t.dict.clear();
          t.plain.clear();
          break;
        }
        [[fallthrough]];
      case 5:
      case 6:  // look up any text
        t.check_word(text_from(in), CASE);
        break;
    }
  }
  // At most 64 pairs of the table, spread over it, in the last round.
  std::vector<std::string> words = {"", " a", "a", "A", "zz", "@", "\xC1", "absent-word"};
  const std::size_t step = t.plain.size() / 64 + 1;
  for (std::size_t i = 0; i < t.plain.size(); i += step) {
    const PlainPair& p = t.plain[i];
    for (const std::string& word :
         {p.eng, p.gal, flip_case(p.eng, 0xFF), flip_case(p.gal, 0x55), p.eng + "q"})
      words.push_back(word);
  }
  for (int c : {CASE, CASE ^ 1}) {
    for (const std::string& word : words) t.check_word(word, c);
    for (int mode : {kEnglishInput, kGalacticInput, kAutomatic}) {
      TranslationTable table;
      table.build(t.dict, mode, c);
      if (!table.usable()) continue;
      for (const std::string& word : words) t.check_finished(table, word, mode, c);
    }
  }
}
