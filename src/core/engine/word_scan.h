// Fast splitting of text into words, 64 bytes at a time.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/engine/classify.h"

namespace kez {

/// Calls `on_word(start, length, newline)` for each word of [p, end), where
/// `newline` tells whether a line feed ends the word, and `on_newline()`
/// for each other line feed, in the order of the text. The 16 bytes before
/// `p` and the 64 bytes from `end` on must be readable (their values do not
/// matter). A word that reaches `end` is ended there.
template <class Classifier = PlainClassifier, class OnWord, class OnNewline>
KEZ_ALWAYS_INLINE void scan_words(const char* p, const char* end, OnWord&& on_word,
                                  OnNewline&& on_newline) {
  const char* word = nullptr;  // the start of a word still going on, if any
  for (const char* base = p; base < end; base += 64) {
    std::uint64_t sep, nl;
    Classifier::classify64(base, sep, nl);
    const auto left = static_cast<std::size_t>(end - base);
    if (left < 64) {
      const std::uint64_t inside = (std::uint64_t{1} << left) - 1;
      sep |= ~inside;  // past the end: as if separators
      nl &= inside;
    }
    // Word bytes, and the positions where a word ends (a separator after a
    // word byte) or begins (a word byte after a separator).
    const std::uint64_t in_word = ~sep;
    const std::uint64_t prev_in_word = (in_word << 1) | (word ? 1 : 0);
    const std::uint64_t starts = in_word & ~prev_in_word;
    const std::uint64_t ends = sep & prev_in_word;
    std::uint64_t events = ends | nl;
    while (events) {
      const int at = __builtin_ctzll(events);
      const std::uint64_t bit = std::uint64_t{1} << at;
      if (ends & bit) {
        const std::uint64_t before = starts & (bit - 1);
        const char* start = before ? base + (63 - __builtin_clzll(before)) : word;
        on_word(start, static_cast<std::size_t>(base + at - start), (nl & bit) != 0);
        word = nullptr;
      } else {
        on_newline();
      }
      events &= events - 1;
    }
    // A word that runs past this window starts at its last start, or
    // before the window when it has none.
    if (in_word >> 63) {
      if (starts) word = base + (63 - __builtin_clzll(starts));
    } else {
      word = nullptr;
    }
  }
  if (word) on_word(word, static_cast<std::size_t>(end - word), false);
}

}  // namespace kez
