// Hashing of words and the hash index over both columns of the table.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/ascii_case.h"
#include "core/column.h"

namespace kez {

/// Reads `n` (1 to 8) bytes at `p` into a word that depends only on those
/// bytes and `n`. Reads nothing outside them.
template <bool Fold>
inline std::uint64_t load_tail(const char* p, std::size_t n) {
  std::uint64_t v;
  if (n >= 4) {
    std::uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    v = (static_cast<std::uint64_t>(hi) << 32) | lo;
  } else {
    auto b = [&](std::size_t i) {
      return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i]));
    };
    v = (b(0) << 16) | (b(n >> 1) << 8) | b(n - 1);
  }
  return Fold ? fold8(v) : v;
}

/// A 64-bit hash of `word`, of its bytes as they stand or with the ASCII
/// letters folded. Words equal under the chosen comparison hash alike.
template <bool Fold>
inline std::uint64_t hash_word(std::string_view word) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const char* p = word.data();
  std::size_t n = word.size();
  std::uint64_t h = n * kMul;
  while (n > 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if (Fold) v = fold8(v);
    h = (h ^ v) * kMul;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  if (n) h ^= load_tail<Fold>(p, n);
  __extension__ typedef unsigned __int128 u128;
  u128 m = static_cast<u128>(h ^ 0xA0761D6478BD642Full) *
           (0xE7037ED1A0B428DBull ^ word.size());
  return static_cast<std::uint64_t>(m) ^ static_cast<std::uint64_t>(m >> 64);
}

/// An open-addressing hash index over the texts of both columns under one
/// comparison (exact bytes, or ASCII letters folded). For every distinct key
/// it keeps the lowest slot whose English text equals it and the lowest slot
/// whose galactic text equals it, so a lookup answers exactly as a scan from
/// slot 0 would.
///
/// A place holds a key's tag (some bits of its hash) beside its slots, so
/// that a search that meets the key mostly reads one cache line of the
/// index. Every slot a table can have fits (`Dictionary::kUnbounded`).
class WordIndex {
 public:
  /// One key: the lowest slots, plus one, holding it in each column (0: none).
  struct Entry {
    std::uint32_t slot_plus1[2];
    /// The lowest slot holding the key in `column`, or -1 for none.
    int slot(Column column) const { return static_cast<int>(slot_plus1[column]) - 1; }
  };

  /// Empties the index and sizes it for `keys` keys.
  void reset(std::size_t keys);
  /// Records that `slot` holds `text` in `column`, unless a lower slot does.
  /// `text_of(column, slot)` gives the stored text of a slot; slots must
  /// come in increasing order for each column.
  template <class TextOf>
  void insert(std::string_view text, Column column, int slot, bool fold,
              TextOf&& text_of);
  /// The entry of `word` (whose hash under this index's comparison is
  /// `hash`), or null.
  template <class TextOf>
  const Entry* find(std::string_view word, std::uint64_t hash, bool fold,
                    TextOf&& text_of) const;
  /// True when `extra` more keys would fill the table beyond half.
  bool needs_growth(std::size_t extra) const {
    return (size_ + extra) * 2 > places_.size();
  }

 private:
  /// The tag of a key of hash `hash`: never 0, which marks a free place.
  static std::uint32_t tag_of(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 32) | 1;
  }
  /// The place of `word`'s entry, or of the free place where it would go.
  template <class TextOf>
  std::size_t probe(std::string_view word, std::uint64_t hash, bool fold,
                    TextOf&& text_of) const;

  /// A key's tag, and its slots; 12 bytes.
  struct Place {
    std::uint32_t tag;  // 0 for a free place
    Entry entry;
  };
  std::vector<Place> places_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
};

template <class TextOf>
inline std::size_t WordIndex::probe(std::string_view word, std::uint64_t hash, bool fold,
                                    TextOf&& text_of) const {
  const std::uint32_t tag = tag_of(hash);
  for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
    const Place& p = places_[i];
    if (p.tag == 0) return i;
    if (p.tag != tag) continue;
    const Entry& e = p.entry;
    Column c = e.slot_plus1[0] ? kEngColumn : kGalColumn;
    std::string_view key = text_of(c, e.slot_plus1[c] - 1);
    if (key.size() == word.size() &&
        (fold ? equal_folded(key, word)
              : std::memcmp(key.data(), word.data(), key.size()) == 0))
      return i;
  }
}

template <class TextOf>
inline const WordIndex::Entry* WordIndex::find(std::string_view word, std::uint64_t hash,
                                               bool fold, TextOf&& text_of) const {
  if (places_.empty()) return nullptr;
  const Place& p = places_[probe(word, hash, fold, text_of)];
  return p.tag ? &p.entry : nullptr;
}

template <class TextOf>
inline void WordIndex::insert(std::string_view text, Column column, int slot, bool fold,
                              TextOf&& text_of) {
  std::uint64_t hash = fold ? hash_word<true>(text) : hash_word<false>(text);
  Place& p = places_[probe(text, hash, fold, text_of)];
  if (p.tag == 0) {
    p.tag = tag_of(hash);
    ++size_;
  }
  std::uint32_t& kept = p.entry.slot_plus1[column];
  if (kept == 0) kept = static_cast<std::uint32_t>(slot) + 1;
}

}  // namespace kez
