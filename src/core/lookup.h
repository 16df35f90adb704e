// Word comparison, the two directed lookups and the translation of one word.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/dictionary.h"
#include "core/settings.h"

namespace kez {

/// The characters that end a word. Everything else (apostrophe, hyphen, tab,
/// carriage return, NUL, bytes from 128 up ...) stays inside words.
inline constexpr std::string_view SEPARATORS =
    " ,?;:!@#$%^&*()_=+\"[]`~/\\1234567890.|\n";

/// The result for an empty word, or one that starts with a space.
inline constexpr std::string_view blank = " ";

/// A table, by byte, of the characters in `SEPARATORS`.
inline constexpr std::array<bool, 256> kSeparatorTable = [] {
  std::array<bool, 256> table{};
  for (char c : SEPARATORS) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

/// True when `c` ends a word.
inline bool is_separator(char c) {
  return kSeparatorTable[static_cast<unsigned char>(c)];
}

/// Compares two texts: byte for byte when `CASE` is non-zero, with the ASCII
/// letters A to Z folded to lower case when it is 0. Returns 0 when equal.
int jcmp(std::string_view a, std::string_view b, int CASE);

/// The pair in the lowest slot whose English text equals `word`, or null.
const vocent* find_by_eng(const Dictionary& dict, std::string_view word, int CASE);
/// The pair in the lowest slot whose galactic text equals `word`, or null.
const vocent* find_by_gal(const Dictionary& dict, std::string_view word, int CASE);

/// What one word translates to under a mode: a text of the table, the word
/// itself as a miss (shown bracketed), or `blank`.
struct Translation {
  enum Kind { kFound, kMissed, kBlank };
  Kind kind;
  std::string_view text;  ///< the partner when found, the word when missed
};

/// The translation of `word` under `mode` and `CASE`: mode 0 looks among the
/// English texts, mode 1 among the galactic ones, any other mode English
/// first and then galactic. The views point into the table or into `word`.
Translation translate_word(const Dictionary& dict, std::string_view word, int mode,
                           int CASE);

/// The translation of a word that is neither empty nor starts with a space,
/// given the lowest slots holding it (`Dictionary::slots`).
inline Translation resolve(const Dictionary& dict, const WordIndex::Entry& slots,
                           std::string_view word, int mode) {
  const auto& voc = dict.voc();
  if (mode != kGalacticInput && slots.slot_plus1[kEngColumn])
    return {Translation::kFound, voc[slots.slot_plus1[kEngColumn] - 1u].gal};
  if (mode != kEnglishInput && slots.slot_plus1[kGalColumn])
    return {Translation::kFound, voc[slots.slot_plus1[kGalColumn] - 1u].eng};
  return {Translation::kMissed, word};
}

/// The galactic partner of an English word, or the word bracketed in `bad`.
std::string_view findgal(const Dictionary& dict, std::string_view word, int CASE,
                         std::string& bad);
/// The English partner of a galactic word, or the word bracketed in `bad`.
std::string_view findeng(const Dictionary& dict, std::string_view word, int CASE,
                         std::string& bad);

/// The text `word` translates to under `mode`: a pair's text, `blank`, or the
/// bracketed word in `bad`. Valid until the table, `word` or `bad` changes.
std::string_view trans(const Dictionary& dict, std::string_view word, int mode, int CASE,
                       std::string& bad);

}  // namespace kez
