// Fast splitting of text into words, 64 bytes at a time.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/lookup.h"
#include "core/translation_table.h"

namespace kez {

/// Finds separators and line feeds among 64 bytes with the instructions
/// every processor of the platform has.
struct PlainClassifier {
  /// Sets bit i of `sep` when p[i] ends a word, and of `nl` when it is a line
  /// feed. Agrees with `is_separator` for every byte.
  KEZ_ALWAYS_INLINE static void classify64(const char* p, std::uint64_t& sep,
                                           std::uint64_t& nl) {
#if defined(__SSE2__)
    sep = nl = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      auto eq = [&](char v) { return _mm_cmpeq_epi8(c, _mm_set1_epi8(v)); };
      // lo <= c <= hi, for 0 < lo <= hi < 0x80 (bytes from 0x80 up compare negative)
      auto between = [&](char lo, char hi) {
        return _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8(static_cast<char>(lo - 1))),
                             _mm_cmplt_epi8(c, _mm_set1_epi8(static_cast<char>(hi + 1))));
      };
      const __m128i newline = eq('\n');
      // Space to '@', but for the apostrophe, the hyphen and the angle brackets.
      const __m128i kept =
          _mm_or_si128(_mm_or_si128(eq('\''), eq('-')), _mm_or_si128(eq('<'), eq('>')));
      const __m128i low = _mm_andnot_si128(kept, between(' ', '@'));
      // '[' to '`', and the line feed, the bar and the tilde.
      const __m128i high = _mm_or_si128(
          between('[', '`'), _mm_or_si128(newline, _mm_or_si128(eq('|'), eq('~'))));
      const auto shift = 16 * i;
      sep |= static_cast<std::uint64_t>(
                 static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, high))))
             << shift;
      nl |= static_cast<std::uint64_t>(
                static_cast<std::uint32_t>(_mm_movemask_epi8(newline)))
            << shift;
    }
#else
    sep = nl = 0;
    for (int i = 0; i < 64; ++i) {
      sep |= static_cast<std::uint64_t>(is_separator(p[i])) << i;
      nl |= static_cast<std::uint64_t>(p[i] == '\n') << i;
    }
#endif
  }
};

#if defined(__x86_64__) && defined(__GNUC__)
#define KEZ_HAVE_AVX2 1
/// Finds separators and line feeds among 64 bytes with AVX2, by looking the
/// two halves of every byte up in two 16-entry tables. Only for processors
/// that have AVX2 (`__builtin_cpu_supports("avx2")`); a call of its own, so
/// that the code around it needs no AVX2.
struct Avx2Classifier {
  __attribute__((target("avx2"), noinline)) static void classify64(const char* p,
                                                                   std::uint64_t& sep,
                                                                   std::uint64_t& nl) {
    // Each high half-byte that holds separators has a bit; a low half-byte's
    // entry has the bits of the high halves it makes a separator with.
    const __m256i by_high =
        _mm256_setr_epi8(1, 0, 2, 4, 8, 16, 32, 64, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 4, 8,
                         16, 32, 64, 0, 0, 0, 0, 0, 0, 0, 0);
    constexpr char l0 = 2 | 4 | 8 | 32, l1 = 2 | 4, l2 = 2 | 4, l3 = 2 | 4, l4 = 2 | 4,
                   l5 = 2 | 4, l6 = 2 | 4, l7 = 4, l8 = 2 | 4, l9 = 2 | 4, lA = 1 | 2 | 4,
                   lB = 2 | 4 | 16, lC = 2 | 16 | 64, lD = 4 | 16, lE = 2 | 16 | 64,
                   lF = 2 | 4 | 16;
    const __m256i by_low =
        _mm256_setr_epi8(l0, l1, l2, l3, l4, l5, l6, l7, l8, l9, lA, lB, lC, lD, lE, lF,
                         l0, l1, l2, l3, l4, l5, l6, l7, l8, l9, lA, lB, lC, lD, lE, lF);
    const __m256i low_half = _mm256_set1_epi8(0x0F);
    std::uint64_t word_bits[2], newline_bits[2];
    for (int i = 0; i < 2; ++i) {
      const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
      const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(c, 4), low_half);
      const __m256i lo = _mm256_and_si256(c, low_half);
      const __m256i hits = _mm256_and_si256(_mm256_shuffle_epi8(by_high, hi),
                                            _mm256_shuffle_epi8(by_low, lo));
      const __m256i zero = _mm256_setzero_si256();
      word_bits[i] =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hits, zero)));
      newline_bits[i] = static_cast<std::uint32_t>(
          _mm256_movemask_epi8(_mm256_cmpeq_epi8(c, _mm256_set1_epi8('\n'))));
    }
    sep = ~(word_bits[0] | (word_bits[1] << 32));
    nl = newline_bits[0] | (newline_bits[1] << 32);
  }
};
#endif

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
