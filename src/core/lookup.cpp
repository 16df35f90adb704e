/*
 * Translates one word, looking up only those not blank.
 */
#include "core/lookup.h"

namespace kez {

Translation translate_word(const Dictionary& dict, std::string_view word, Mode mode,
                           Case letter_case) {
  // The empty test must precede front().
  if (word.empty() || word.front() == ' ') return {Translation::kBlank, kBlankText};
  return resolve(dict, dict.slots(word, letter_case), word, mode);
}

}  // namespace kez
