// Finding separators and line feeds among 64 bytes at once. The vector
// tables are worked out at compile time from `kSeparators`, so that the list
// stays the one source of what ends a word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/engine/always_inline.h"
#include "core/separators.h"

namespace kez {
namespace classify_detail {

/// A run of byte values lo..hi.
struct ByteRange {
  unsigned char lo, hi;
};

/// The separators as few comparisons can find: ranges of byte values, and
/// the holes (bytes inside a range that are no separators) to take out of
/// them. Neighbouring runs of separators share a range when taking out the
/// bytes between them costs no more than a range of their own.
struct SeparatorPlan {
  std::array<ByteRange, 32> ranges{};
  std::size_t range_count = 0;
  std::array<unsigned char, 32> holes{};
  std::size_t hole_count = 0;
};

/// The plan for `kSeparatorTable`, worked out from it.
constexpr SeparatorPlan make_plan() {
  SeparatorPlan plan;
  auto cost = [](ByteRange r, std::size_t holes) {
    return (r.lo == r.hi ? 1u : 2u) + holes;
  };
  std::size_t group_holes = 0;
  for (std::size_t c = 0; c < 256;) {
    if (!kSeparatorTable[c]) {
      ++c;
      continue;
    }
    std::size_t end = c;
    while (end + 1 < 256 && kSeparatorTable[end + 1]) ++end;
    const ByteRange run{static_cast<unsigned char>(c), static_cast<unsigned char>(end)};
    c = end + 1;
    if (plan.range_count > 0) {
      ByteRange& last = plan.ranges[plan.range_count - 1];
      const std::size_t gap = static_cast<std::size_t>(run.lo - last.hi - 1);
      const ByteRange merged{last.lo, run.hi};
      if (cost(merged, group_holes + gap) <= cost(last, group_holes) + cost(run, 0)) {
        for (std::size_t h = last.hi + 1u; h < run.lo; ++h)
          plan.holes[plan.hole_count++] = static_cast<unsigned char>(h);
        group_holes += gap;
        last = merged;
        continue;
      }
    }
    plan.ranges[plan.range_count++] = run;
    group_holes = 0;
  }
  return plan;
}

inline constexpr SeparatorPlan kPlan = make_plan();

// The range tests compare bytes as signed values, which holds for 1 to 0x7E.
static_assert(
    [] {
      for (char c : kSeparators)
        if (c < 1 || c > 0x7E) return false;
      return true;
    }(),
    "the vector classifiers take separators from 1 to 0x7E only");

/// The two 16-entry tables of the nibble classifier: a bit for each high
/// half-byte that holds separators, and for each low half-byte the bits of
/// the high halves it makes a separator with.
struct NibbleTables {
  std::array<char, 16> by_high{};
  std::array<char, 16> by_low{};
};

/// The nibble tables for `kSeparatorTable`, worked out from it.
constexpr NibbleTables make_nibble_tables() {
  NibbleTables t;
  int bits = 0;
  for (std::size_t high = 0; high < 16; ++high) {
    bool any = false;
    for (std::size_t low = 0; low < 16; ++low) any |= kSeparatorTable[high * 16 + low];
    if (!any) continue;
    const char bit = static_cast<char>(1 << bits++);
    t.by_high[high] = bit;
    for (std::size_t low = 0; low < 16; ++low) {
      if (kSeparatorTable[high * 16 + low])
        t.by_low[low] = static_cast<char>(t.by_low[low] | bit);
    }
  }
  return t;
}

inline constexpr NibbleTables kNibbles = make_nibble_tables();

static_assert(
    [] {
      int highs = 0;
      for (char b : kNibbles.by_high) highs += b != 0;
      return highs <= 8;
    }(),
    "the nibble classifier has a bit for at most eight high half-bytes");

}  // namespace classify_detail

/// Finds separators and line feeds among 64 bytes with the instructions
/// every processor of the platform has.
struct PlainClassifier {
  /// Sets bit i of `sep` when p[i] ends a word, and of `nl` when it is a line
  /// feed. Agrees with `is_separator` for every byte.
  KEZ_ALWAYS_INLINE static void classify64(const char* p, std::uint64_t& sep,
                                           std::uint64_t& nl) {
#if defined(__SSE2__)
    using classify_detail::kPlan;
    sep = nl = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      auto eq = [&](unsigned char v) {
        return _mm_cmpeq_epi8(c, _mm_set1_epi8(static_cast<char>(v)));
      };
      // lo <= c <= hi; bytes from 0x80 up compare negative, so never inside.
      auto in_range = [&](classify_detail::ByteRange r) {
        if (r.lo == r.hi) return eq(r.lo);
        return _mm_and_si128(
            _mm_cmpgt_epi8(c, _mm_set1_epi8(static_cast<char>(r.lo - 1))),
            _mm_cmplt_epi8(c, _mm_set1_epi8(static_cast<char>(r.hi + 1))));
      };
      const __m128i separators = [&]<std::size_t... R, std::size_t... H>(
          std::index_sequence<R...>, std::index_sequence<H...>) {
        const __m128i ranges = (_mm_setzero_si128() | ... | in_range(kPlan.ranges[R]));
        const __m128i holes = (_mm_setzero_si128() | ... | eq(kPlan.holes[H]));
        return _mm_andnot_si128(holes, ranges);
      }
      (std::make_index_sequence<kPlan.range_count>(),
       std::make_index_sequence<kPlan.hole_count>());
      const auto shift = 16 * i;
      sep |= static_cast<std::uint64_t>(
                 static_cast<std::uint32_t>(_mm_movemask_epi8(separators)))
             << shift;
      nl |= static_cast<std::uint64_t>(
                static_cast<std::uint32_t>(_mm_movemask_epi8(eq('\n'))))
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
/// that have AVX2 (`__builtin_cpu_supports("avx2")`), and only inlined into
/// code compiled for AVX2 (a function with `target("avx2")`), so that a loop
/// around it pays no call per 64 bytes.
struct Avx2InlineClassifier {
  /// As `PlainClassifier::classify64`.
  __attribute__((target("avx2"))) inline static void classify64(const char* p,
                                                                std::uint64_t& sep,
                                                                std::uint64_t& nl) {
    using classify_detail::kNibbles;
    const __m256i by_high = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbles.by_high.data())));
    const __m256i by_low = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbles.by_low.data())));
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

/// The same classifier as a call of its own, for code compiled without
/// AVX2; only for processors that have it.
struct Avx2Classifier {
  /// As `PlainClassifier::classify64`.
  __attribute__((target("avx2"), noinline)) static void classify64(const char* p,
                                                                   std::uint64_t& sep,
                                                                   std::uint64_t& nl) {
    Avx2InlineClassifier::classify64(p, sep, nl);
  }
};
#endif

}  // namespace kez
