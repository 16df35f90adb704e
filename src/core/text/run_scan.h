// Finding runs of text and their words, 16 or 32 bytes at a time: what the scan
// of a text kept needs of each byte, from the word rules' ASCII table.
#pragma once

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/text/words.h"

namespace kez::run_scan {

/// What the scan needs of a byte: the word rules' classes, and the bytes
/// that decide whether a run of ASCII can take the plain path, on which its
/// words are its runs of letters and digits.
enum Flag : std::uint8_t {
  kWhite = 1,     // ASCII white space
  kWord = 2,      // a letter or a digit
  kJoiner = 4,    // ' or -
  kAddress = 8,   // @ or :, which an address or a URL's "://" needs
  kDot = 16,      // the full stop of "www." and of abbreviations
  kW = 32,        // w or W, of "www."
  kHigh = 64,     // a byte from 0x80 on, of a character that is not ASCII
  kLetter = 128,  // A-Z, a-z
};

/// The flags of every byte.
inline constexpr std::array<std::uint8_t, 256> kFlags = [] {
  std::array<std::uint8_t, 256> t{};
  for (std::size_t c = 0; c < 256; ++c) {
    if (c >= 0x80) {
      t[c] = kHigh;
      continue;
    }
    const std::uint8_t f = words::kAscii[c];
    t[c] = static_cast<std::uint8_t>(
        ((f & words::kWhite) ? kWhite : 0) | ((f & words::kWord) ? kWord : 0) |
        ((f & words::kJoiner) ? kJoiner : 0) | (c == '@' || c == ':' ? kAddress : 0) |
        (c == '.' ? kDot : 0) | (c == 'w' || c == 'W' ? kW : 0) |
        ((f & words::kLetter) ? kLetter : 0));
  }
  return t;
}();

inline std::uint8_t flags(char byte) {
  return kFlags[static_cast<unsigned char>(byte)];
}

/// True when a run of ASCII whose bytes' flags OR-ed together are `all` can
/// take the plain path: it holds no joiner, no @ or colon, and no "www.".
inline bool plain(std::uint8_t all) {
  return !(all & (kJoiner | kAddress)) && (all & (kDot | kW)) != (kDot | kW);
}

/// For 16 bytes, bit i set where byte i has the flag.
struct Masks {
  std::uint32_t white = 0, word = 0, joiner = 0, address = 0, dot = 0, w = 0, high = 0,
                line_feed = 0;
};

/// The masks of the 16 bytes at `p`, one byte at a time.
inline Masks classify16_bytes(const char* p) {
  Masks m;
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t f = flags(p[i]);
    const std::uint32_t bit = std::uint32_t{1} << i;
    if (f & kWhite) m.white |= bit;
    if (f & kWord) m.word |= bit;
    if (f & kJoiner) m.joiner |= bit;
    if (f & kAddress) m.address |= bit;
    if (f & kDot) m.dot |= bit;
    if (f & kW) m.w |= bit;
    if (f & kHigh) m.high |= bit;
    if (p[i] == '\n') m.line_feed |= bit;
  }
  return m;
}

/// The masks of the 16 bytes at `p`, as `classify16_bytes` gives them (a
/// test holds the two together for every byte).
inline Masks classify16(const char* p) {
#if defined(__SSE2__)
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto eq = [&](char v) { return _mm_cmpeq_epi8(c, _mm_set1_epi8(v)); };
  // lo <= x <= hi, for ASCII bounds: bytes from 0x80 on compare negative.
  const auto in = [](__m128i x, char lo, char hi) {
    return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(lo - 1))),
                         _mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(hi + 1))));
  };
  const auto bits = [](__m128i x) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(x));
  };
  const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20));
  Masks m;
  m.white = bits(_mm_or_si128(eq(' '), in(c, '\t', '\r')));
  m.word = bits(_mm_or_si128(in(lower, 'a', 'z'), in(c, '0', '9')));
  m.joiner = bits(_mm_or_si128(eq('\''), eq('-')));
  m.address = bits(_mm_or_si128(eq('@'), eq(':')));
  m.dot = bits(eq('.'));
  m.w = bits(_mm_cmpeq_epi8(lower, _mm_set1_epi8('w')));
  m.high = bits(c);
  m.line_feed = bits(eq('\n'));
  return m;
#else
  return classify16_bytes(p);
#endif
}

/// For 64 bytes, bit i set where byte i has the flag.
struct Masks64 {
  std::uint64_t white = 0, word = 0, joiner = 0, address = 0, dot = 0, w = 0, high = 0,
                line_feed = 0;
};

/// The masks of the 64 bytes at `p`.
inline Masks64 classify64(const char* p) {
  Masks64 m;
  for (int i = 0; i < 4; ++i) {
    const Masks q = classify16(p + 16 * i);
    const int at = 16 * i;
    m.white |= std::uint64_t{q.white} << at;
    m.word |= std::uint64_t{q.word} << at;
    m.joiner |= std::uint64_t{q.joiner} << at;
    m.address |= std::uint64_t{q.address} << at;
    m.dot |= std::uint64_t{q.dot} << at;
    m.w |= std::uint64_t{q.w} << at;
    m.high |= std::uint64_t{q.high} << at;
    m.line_feed |= std::uint64_t{q.line_feed} << at;
  }
  return m;
}

/// The masks of 64 bytes, 16 at a time: for any processor.
struct Sse2Scan {
  static Masks64 classify64(const char* p) { return run_scan::classify64(p); }
};

#if defined(__x86_64__) && defined(__GNUC__)
#define KEZ_RUN_SCAN_AVX2 1
/// The masks of 64 bytes, 32 at a time, as `classify64` gives them. Only for
/// processors that have AVX2 (`__builtin_cpu_supports("avx2")`), and inlined
/// only into code compiled for it (a function with `target("avx2")`).
struct Avx2Scan {
  __attribute__((target("avx2"))) static Masks64 classify64(const char* p) {
    Masks64 m;
    for (int i = 0; i < 2; ++i) {
      const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
      const __m256i lower = _mm256_or_si256(c, _mm256_set1_epi8(0x20));
      const int at = 32 * i;
      m.white |= bits(_mm256_or_si256(eq(c, ' '), in(c, '\t', '\r'))) << at;
      m.word |= bits(_mm256_or_si256(in(lower, 'a', 'z'), in(c, '0', '9'))) << at;
      m.joiner |= bits(_mm256_or_si256(eq(c, '\''), eq(c, '-'))) << at;
      m.address |= bits(_mm256_or_si256(eq(c, '@'), eq(c, ':'))) << at;
      m.dot |= bits(eq(c, '.')) << at;
      m.w |= bits(eq(lower, 'w')) << at;
      m.high |= bits(c) << at;
      m.line_feed |= bits(eq(c, '\n')) << at;
    }
    return m;
  }

 private:
  __attribute__((target("avx2"), always_inline)) static __m256i eq(__m256i x, char v) {
    return _mm256_cmpeq_epi8(x, _mm256_set1_epi8(v));
  }
  // lo <= x <= hi, for ASCII bounds: bytes from 0x80 on compare negative.
  __attribute__((target("avx2"), always_inline)) static __m256i in(__m256i x, char lo,
                                                                   char hi) {
    return _mm256_and_si256(
        _mm256_cmpgt_epi8(x, _mm256_set1_epi8(static_cast<char>(lo - 1))),
        _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(hi + 1)), x));
  }
  __attribute__((target("avx2"), always_inline)) static std::uint64_t bits(__m256i x) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(x));
  }
};
#endif

/// The bits of `runs` (runs of set bits) that lie in a run holding a bit of
/// `seeds` (a subset of `runs`).
inline std::uint64_t fill_runs(std::uint64_t seeds, std::uint64_t runs) {
  // Upwards from each seed to its run's end, then downwards from there to
  // its start, each in steps that double: `up` and `down` hold where the
  // bits of a whole step lie in the runs.
  std::uint64_t x = seeds, up = runs;
  for (int shift = 1; shift < 64; shift *= 2) {
    x |= up & (x << shift);
    up &= up << shift;
  }
  std::uint64_t down = runs;
  for (int shift = 1; shift < 64; shift *= 2) {
    x |= down & (x >> shift);
    down &= down >> shift;
  }
  return x;
}

}  // namespace kez::run_scan
