// The translation of one word under a direction and a case setting.
#pragma once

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

/// The translation of a word that is neither empty nor starts with a space,
/// given the lowest slots holding it (`Dictionary::slots`).
inline Translation resolve(const Dictionary& dict, const WordIndex::Entry& slots,
                           std::string_view word, Mode mode) {
  for (Column column : direction(mode).searched) {
    if (const unsigned slot_plus1 = slots.slot_plus1[column])
      return {Translation::kFound,
              text_in(dict.pairs()[slot_plus1 - 1u], partner_of(column))};
  }
  return {Translation::kMissed, word};
}

}  // namespace kez
