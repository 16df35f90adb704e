// Translation of a line of text, word by word.
#pragma once

#include <string>
#include <string_view>

#include "core/dictionary.h"
#include "core/lookup.h"
#include "core/separators.h"

namespace kez {

/// Calls `fn(word)` for each word of `text` in order: each maximal run of
/// characters that are not separators.
template <class Fn>
void for_each_word(std::string_view text, Fn&& fn) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && is_separator(text[i])) ++i;
    std::size_t start = i;
    while (i < n && !is_separator(text[i])) ++i;
    if (i > start) fn(text.substr(start, i - start));
  }
}

/// Appends the translation of `word` under `mode` and `letter_case` to `out`
/// by the per-word rule (`put_word`). The word is taken whole, separators
/// and all.
void append_word(std::string& out, const Dictionary& dict, std::string_view word,
                 Mode mode, Case letter_case);

/// Appends the translation of `line` to `out`: nothing when the line holds
/// fewer than 2 characters, otherwise each word by the per-word rule.
void append_translation(std::string& out, std::string_view line, const Dictionary& dict,
                        Mode mode, Case letter_case);

}  // namespace kez
