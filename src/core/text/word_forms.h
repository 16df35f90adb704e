// Finding a word's translation in the translation that keeps the text: by
// its keys (KeyLookup), and, faster, by its bytes alone among the forms that
// words most often take (WordForms).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/engine/translation_table.h"
#include "core/text/char_facts.h"
#include "core/text/compiled_dictionary.h"

namespace kez {

/// Finds the translation of a word by its keys: an exact match in every
/// searched column, else a folded one, as `keys` allows; a translation found
/// by the folded key takes the word's capitals. Keeps the buffers it works
/// in, so one is used by one thread.
class KeyLookup {
 public:
  KeyLookup(const CompiledDictionary& dict, KeyUse keys) : dict_(dict), keys_(keys) {}

  /// The translation of the word `form`, or nothing: a view into the
  /// dictionary or into this object, valid until the next call.
  /// `known_ascii` says the form is ASCII without looking. Throws
  /// std::bad_alloc when memory runs out.
  std::optional<std::string_view> translation(std::string_view form,
                                              bool known_ascii = false);

 private:
  const CompiledDictionary& dict_;
  KeyUse keys_;
  std::string key_;                            // a folded key being made
  std::string exact_;                          // an exact key being made
  std::string capitals_;                       // a translation with a word's capitals
  std::unique_ptr<unicode::FactTable> facts_;  // made for the first word not ASCII
};

/// The forms that words most often take, each with the translation
/// `KeyLookup` gives it: every exact key of the dictionary, and every folded
/// key as it is, with a capital first and in capitals (as the capitals rule
/// writes them). Immutable once built, so threads share one.
class WordForms {
 public:
  /// The forms of `dict` for `keys`. Throws std::bad_alloc when memory runs
  /// out.
  static std::shared_ptr<const WordForms> build(
      std::shared_ptr<const CompiledDictionary> dict, KeyUse keys);

  const CompiledDictionary& dictionary() const { return *dict_; }
  KeyUse keys() const { return keys_; }

  /// The table of the forms with a translation, their translations as its
  /// finished texts. Its lookups read 8 bytes before a word and 8 bytes from
  /// its first byte on. Not usable when the forms are too large for it.
  const TranslationTable& table() const { return table_; }

  /// True when the ASCII word `word`, missing from the table, has no
  /// translation: when it has no capitals, a capital first and no other, or
  /// capitals only; each of those is here whenever its folded key is.
  static bool settles_ascii(std::string_view word) {
    unsigned letters = 0, capitals = 0;
    bool capital_first = false;
    for (const char c : word) {
      const bool capital = c >= 'A' && c <= 'Z';
      const bool letter = capital || (c >= 'a' && c <= 'z');
      if (letter && letters == 0) capital_first = capital;
      letters += letter;
      capitals += capital;
    }
    return capitals == 0 || capitals == letters || (capital_first && capitals == 1);
  }
  /// As `settles_ascii` for the `n` bytes at `word`, letters and digits
  /// alone, which may be read 8 bytes on: up to 8 of them are settled by
  /// the bits of their bytes.
  static bool settles_letters_and_digits(const char* word, std::size_t n) {
    if (n > 8) return settles_ascii({word, n});
    // Among letters and digits, bit 6 of a byte marks a letter, and a clear
    // bit 5 beside it a capital.
    constexpr std::uint64_t kBit6 = 0x4040404040404040ull;
    const std::uint64_t v = load_prefix8(word, n);
    const std::uint64_t letters = v & kBit6;
    const std::uint64_t capitals = letters & ~(v << 1);
    return capitals == 0 || capitals == letters || capitals == (letters & (0 - letters));
  }

 private:
  WordForms() = default;

  std::shared_ptr<const CompiledDictionary> dict_;
  KeyUse keys_ = KeyUse::exact_then_folded;
  TranslationTable table_;
};

/// Appends `translation` with the capitals of `word`, both ASCII: as
/// `unicode::carry_capitals`, by the ASCII letters alone.
void carry_ascii_capitals(std::string_view word, std::string_view translation,
                          std::string& out);

}  // namespace kez
