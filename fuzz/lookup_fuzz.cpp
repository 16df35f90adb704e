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
#include "core/engine/translation_table.h"
#include "core/lookup.h"
#include "core/translate.h"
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

  /// Checks every lookup of `word` under `letter_case`.
  void check_word(std::string_view word, Case letter_case) {
    for (Mode mode : oracle::kModes) {
      std::string got;
      append_word(got, dict, word, mode, letter_case);
      check_eq(got, oracle::word(plain, word, mode, letter_case) + " ",
               "a word translates as a scan of the table says");
    }
    const WordIndex::Entry slots = dict.slots(word, letter_case);
    check(slots.slot(kEngColumn) == oracle::slot(plain, true, word, letter_case),
          "the English lookup finds the lowest slot");
    check(slots.slot(kGalColumn) == oracle::slot(plain, false, word, letter_case),
          "the galactic lookup finds the lowest slot");
  }

  /// Checks the finished translation of `word` in `table`, built for `mode`
  /// and `letter_case`, when the word is one that stream translation can meet.
  void check_finished(const TranslationTable& table, std::string_view word, Mode mode,
                      Case letter_case) {
    if (word.empty() || word.find_first_of(oracle::kSeparators) != std::string_view::npos)
      return;
    // The finder reads up to 8 bytes on either side of the word.
    std::string padded(16, '\0');
    padded.append(word).append(16, '\0');
    const char* at = padded.data() + 16;
    std::uint64_t prefix = load_prefix8(at, word.size());
    if (letter_case == Case::fold) prefix = fold8(prefix);
    const TranslationTable::Entry* e = table.find(at, word.size(), prefix);
    const std::string want = oracle::word(plain, word, mode, letter_case);
    const bool found = want != "[" + std::string(word) + "]";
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
  Case letter_case = in.byte() & 1 ? Case::respect : Case::fold;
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
        letter_case = letter_case == Case::fold ? Case::respect : Case::fold;
        break;
      case 4: {  // look up a text of the table, its letters' case changed
        if (t.plain.empty()) break;
        const PlainPair& p = t.plain[in.byte() % t.plain.size()];
        t.check_word(flip_case(op & 8 ? p.english : p.galactic, in.byte()), letter_case);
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
        t.check_word(text_from(in), letter_case);
        break;
    }
  }
  // At most 64 pairs of the table, spread over it, in the last round.
  std::vector<std::string> words = {"", " a", "a", "A", "zz", "@", "\xC1", "absent-word"};
  const std::size_t step = t.plain.size() / 64 + 1;
  for (std::size_t i = 0; i < t.plain.size(); i += step) {
    const PlainPair& p = t.plain[i];
    for (const std::string& word : {p.english, p.galactic, flip_case(p.english, 0xFF),
                                    flip_case(p.galactic, 0x55), p.english + "q"})
      words.push_back(word);
  }
  for (Case c : {letter_case, letter_case == Case::fold ? Case::respect : Case::fold}) {
    for (const std::string& word : words) t.check_word(word, c);
    for (Mode mode : oracle::kModes) {
      TranslationTable table;
      table.build(t.dict, mode, c);
      if (!table.usable()) continue;
      for (const std::string& word : words) t.check_finished(table, word, mode, c);
    }
  }
}
