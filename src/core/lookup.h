// The translation of one word under a direction and a case setting.
#pragma once

#include <optional>
#include <string_view>

#include "core/ascii_case.h"
#include "core/dictionary.h"
#include "core/direction.h"
#include "core/word_rule.h"

namespace kez {

/// The translation of `word` under `mode` and `letter_case`: the partner
/// from the first column the direction searches that holds the word (its
/// lowest slot there), a miss, or blank for a word that is empty or starts
/// with a space. The views point into the table or into `word`.
Translation translate_word(const Dictionary& dict, std::string_view word, Mode mode,
                           Case letter_case);

/// Where the translation of a word under a direction comes from.
struct TranslationSource {
  Column column;  ///< the column that holds the word
  int slot;       ///< the slot of the pair whose partner is the translation
};

/// Where the translation of a word that is neither empty nor starts with a
/// space comes from under `mode`, given the lowest slots holding it
/// (`Dictionary::slots`): the first column the direction searches that holds
/// the word, and its lowest slot there; nothing for a miss.
inline std::optional<TranslationSource> translation_source(const WordIndex::Entry& slots,
                                                           Mode mode) {
  for (Column column : direction(mode).searched) {
    if (const unsigned slot_plus1 = slots.slot_plus1[column])
      return TranslationSource{column, static_cast<int>(slot_plus1 - 1u)};
  }
  return std::nullopt;
}

/// The translation of a word that is neither empty nor starts with a space,
/// given the lowest slots holding it (`Dictionary::slots`).
inline Translation resolve(const Dictionary& dict, const WordIndex::Entry& slots,
                           std::string_view word, Mode mode) {
  if (const std::optional<TranslationSource> source = translation_source(slots, mode)) {
    return {Translation::kFound,
            text_in(dict.pairs()[static_cast<std::size_t>(source->slot)],
                    partner_of(source->column))};
  }
  return {Translation::kMissed, word};
}

}  // namespace kez
