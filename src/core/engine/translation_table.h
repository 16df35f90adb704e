// A table of finished translations, for translating many words fast.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/ascii_case.h"
#include "core/dictionary.h"
#include "core/direction.h"
#include "core/engine/always_inline.h"
#include "core/word_index.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kez {

/// The first `n` bytes at `p` (all eight when `n` is 8 or more) as one
/// little-endian word, the rest zero. Reads 8 bytes at `p`, so they must be
/// readable.
KEZ_ALWAYS_INLINE std::uint64_t load_prefix8(const char* p, std::size_t n) {
  static constexpr std::uint64_t kMask[9] = {0,
                                             0xFF,
                                             0xFFFF,
                                             0xFFFFFF,
                                             0xFFFFFFFF,
                                             0xFFFFFFFFFF,
                                             0xFFFFFFFFFFFF,
                                             0xFFFFFFFFFFFFFF,
                                             ~std::uint64_t{0}};
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v & kMask[n < 8 ? n : 8];
}

/// For one mode and case setting, every word that translates to something,
/// with its finished text under the per-word rule (the translation and one
/// space). A word missing from it is missed. It answers exactly as
/// `translate_word` does for any word free of separators, and holds no other
/// keys. The table is built from a dictionary and does not follow its later
/// changes.
class TranslationTable {
 public:
  /// One key with its finished text; 32 bytes, half a cache line.
  struct alignas(32) Entry {
    std::uint64_t prefix8;   ///< the key's first 8 bytes, folded when the table folds
    std::uint64_t suffix8;   ///< its last 8 bytes (0 for keys of up to 8), likewise
    std::uint32_t size;      ///< the key's length; 0 marks a free entry
    char text[11];           ///< the finished text when short, else a `Far`
    std::uint8_t text_size;  ///< the finished text's length, or kFar
  };
  /// Where a long finished text lies in the store; the whole of a key over
  /// 16 bytes follows it there.
  struct Far {
    std::uint32_t text;
    std::uint32_t text_size;
  };
  static_assert(sizeof(Far) <= sizeof(Entry::text));
  /// `Entry::text_size` of a finished text kept in the store.
  static constexpr std::uint8_t kFar = 0xFF;
  /// Bytes that may be read past the end of any finished text.
  static constexpr std::size_t kPadding = 16;

  /// Fills the table from `dict` for `mode` and `letter_case`.
  void build(const Dictionary& dict, Mode mode, Case letter_case);

  /// A key and the finished text it gives.
  struct KeyAndText {
    std::string_view key;
    std::string_view text;
  };
  /// Fills the table with `entries`, comparing keys as they are (or folded,
  /// when `fold`); of entries with one key the first is kept. Any finished
  /// texts will do: the table holds these keys and no others.
  void build(const std::vector<KeyAndText>& entries, bool fold);

  /// The entry of the word of `n` bytes at `word`, or null when the word is
  /// missed. `prefix8` is `load_prefix8(word, n)`, folded with `fold8` when
  /// the table ignores case. The 8 bytes before `word` must be readable.
  const Entry* find(const char* word, std::size_t n, std::uint64_t prefix8) const {
    return finder().find(word, n, prefix8);
  }

  /// The finished text of an entry; `kPadding` bytes past its end may be read.
  std::string_view text(const Entry& e) const {
    if (e.text_size != kFar) return {e.text, e.text_size};
    Far far;
    std::memcpy(&far, e.text, sizeof far);
    return {store_.data() + far.text, far.text_size};
  }

  /// A copy of the table's shape for a hot loop: plain values that stay in
  /// registers however much text the loop writes. Valid while the table is.
  struct Finder {
    const Entry* entries;
    const std::uint8_t* tags;
    std::size_t capacity;
    const char* store;
    bool fold;
    /// As `TranslationTable::find`.
    KEZ_ALWAYS_INLINE const Entry* find(const char* word, std::size_t n,
                                        std::uint64_t prefix8) const {
      const Entry& e = entries[probe(word, n, prefix8)];
      return e.size ? &e : nullptr;
    }
    /// The index of the word's entry, or of the free entry where it would go.
    std::size_t probe(const char* word, std::size_t n, std::uint64_t prefix8) const {
      return fold ? probe_as<true>(word, n, prefix8) : probe_as<false>(word, n, prefix8);
    }
    /// As `probe`, for a loop that knows the table's case setting: `Fold`
    /// must be `fold`.
    template <bool Fold>
    std::size_t probe_as(const char* word, std::size_t n, std::uint64_t prefix8) const;
    /// As `find`, for a loop that knows the table's case setting, reading
    /// the tags before any entry: a missed word, most often, costs a load of
    /// its tags alone, which lie in far fewer cache lines than the entries.
    template <bool Fold>
    const Entry* find_as(const char* word, std::size_t n, std::uint64_t prefix8) const;
    /// The hash of the word; its high bits pick the home entry.
    std::uint64_t hash(const char* word, std::size_t n, std::uint64_t prefix8) const;
    /// The word's last 8 bytes, as its entry keeps them.
    std::uint64_t suffix8(const char* word, std::size_t n) const {
      return fold ? suffix8_as<true>(word, n) : suffix8_as<false>(word, n);
    }
    /// As `suffix8`, folded when `Fold` says so.
    template <bool Fold>
    static std::uint64_t suffix8_as(const char* word, std::size_t n);
    /// The hash of a key's parts.
    static std::uint64_t mix(std::uint64_t prefix8, std::uint64_t suffix8, std::size_t n);
    /// The tag kept for a key of hash `h`.
    static std::uint8_t tag_of(std::uint64_t h) {
      return static_cast<std::uint8_t>((h >> 32) | 1);
    }
  };
  Finder finder() const {
    return {entries_.data(), tags_.data(), entries_.empty() ? 0 : entries_.size() - 1,
            store_.data(), fold_};
  }

  /// False when the dictionary's texts are too large for the table; it then
  /// answers nothing and words must be translated one by one.
  bool usable() const { return usable_; }

 private:
  /// Empties the table and makes room for `keys` keys and `bytes` bytes of
  /// keys and texts; false, leaving it unusable, when the store could not
  /// be addressed.
  bool reset(std::size_t keys, std::size_t bytes, bool fold);
  /// Enters `entries` in order, `finished(i)` giving the text of entry `i`.
  template <class Finished>
  void insert_all(const std::vector<KeyAndText>& entries, Finished&& finished);
  void insert(std::string_view key, std::string_view text);
  /// The home entry of `key`, where its search starts (the table must have
  /// its entries).
  std::size_t home_of(std::string_view key) const;

  std::vector<Entry> entries_;
  // One byte of each entry's hash, never 0; 0 for a free entry. The first 16
  // are repeated at the end, so that 16 tags can be read from any entry on.
  std::vector<std::uint8_t> tags_;
  std::vector<char> store_;  // whole keys over 8 bytes, and long finished texts
  bool fold_ = false;
  bool usable_ = false;
  std::string padded_;  // a key being entered, with room before it
};

template <bool Fold>
KEZ_ALWAYS_INLINE std::uint64_t TranslationTable::Finder::suffix8_as(const char* word,
                                                                     std::size_t n) {
  // The last 8 bytes of a key over 8 bytes; 0 for a shorter one. The load
  // may start before the word, which the caller allows.
  std::uint64_t last8;
  std::memcpy(&last8, word + n - 8, 8);
  if (Fold) last8 = fold8(last8);
  return last8 & (std::uint64_t{0} - (n > 8));
}

KEZ_ALWAYS_INLINE std::uint64_t TranslationTable::Finder::mix(std::uint64_t prefix8,
                                                              std::uint64_t suffix8,
                                                              std::size_t n) {
  return (prefix8 ^ (static_cast<std::uint64_t>(n) << 58)) * 0x9E3779B97F4A7C15ull ^
         suffix8 * 0xC2B2AE3D27D4EB4Full;
}

KEZ_ALWAYS_INLINE std::uint64_t TranslationTable::Finder::hash(
    const char* word, std::size_t n, std::uint64_t prefix8) const {
  return mix(prefix8, suffix8(word, n), n);
}

template <bool Fold>
KEZ_ALWAYS_INLINE const TranslationTable::Entry* TranslationTable::Finder::find_as(
    const char* word, std::size_t n, std::uint64_t prefix8) const {
  const std::uint64_t suffix8 = suffix8_as<Fold>(word, n);
  const std::uint64_t h = mix(prefix8, suffix8, n);
  __extension__ typedef unsigned __int128 u128;
  std::size_t i = static_cast<std::size_t>((static_cast<u128>(h) * capacity) >> 64);
  const std::uint8_t tag = tag_of(h);
  // The home entry alone first, by its tag: there most words that are
  // there sit, and most missed words find another tag or a free entry.
  if (tags[i] != tag) {
    if (tags[i] == 0) return nullptr;
  } else {
    const Entry& e = entries[i];
    if (e.prefix8 == prefix8 && e.suffix8 == suffix8 && e.size == n && n <= 16) return &e;
  }
  const std::size_t at = probe_as<Fold>(word, n, prefix8);
  return tags[at] ? &entries[at] : nullptr;
}

template <bool Fold>
KEZ_ALWAYS_INLINE std::size_t TranslationTable::Finder::probe_as(
    const char* word, std::size_t n, std::uint64_t prefix8) const {
  const std::uint64_t suffix8 = suffix8_as<Fold>(word, n);
  const std::uint64_t h = mix(prefix8, suffix8, n);
  __extension__ typedef unsigned __int128 u128;
  std::size_t i = static_cast<std::size_t>((static_cast<u128>(h) * capacity) >> 64);
  // Most words that are there sit in their home entry; the tags settle the
  // rest, and most missed words, without reading further entries.
  {
    const Entry& e = entries[i];
    if (e.size == 0) return i;
    if (e.prefix8 == prefix8 && e.suffix8 == suffix8 && e.size == n && n <= 16) return i;
  }
  const std::uint8_t tag = tag_of(h);
  for (;;) {
    // The entries from i on whose tag matches, up to the first free one.
    std::uint32_t match, free;
#if defined(__SSE2__)
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tags + i));
    match = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(t, _mm_set1_epi8(static_cast<char>(tag)))));
    free = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(t, _mm_setzero_si128())));
#else
    match = free = 0;
    for (int k = 0; k < 16; ++k) {
      match |= static_cast<std::uint32_t>(tags[i + k] == tag) << k;
      free |= static_cast<std::uint32_t>(tags[i + k] == 0) << k;
    }
#endif
    if (free) match &= (free & (0 - free)) - 1;  // only those before the free one
    for (; match; match &= match - 1) {
      std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(match));
      if (at >= capacity) at -= capacity;
      const Entry& e = entries[at];
      if (e.prefix8 == prefix8 && e.suffix8 == suffix8 && e.size == n) {
        if (n <= 16) return at;
        Far far;
        std::memcpy(&far, e.text, sizeof far);
        const char* key = store + far.text + far.text_size;
        if (Fold ? equal_folded({key + 8, n - 16}, {word + 8, n - 16})
                 : std::memcmp(key + 8, word + 8, n - 16) == 0)
          return at;
      }
    }
    if (free) {
      std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(free));
      return at >= capacity ? at - capacity : at;
    }
    i += 16;
    if (i >= capacity) i -= capacity;
  }
}

}  // namespace kez
