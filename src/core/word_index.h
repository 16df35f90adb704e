// Hashing of words and the hash index over both columns of the table.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/ascii_case.h"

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

/// Which column of the table a key comes from.
enum Column : int { kEngColumn = 0, kGalColumn = 1 };

/// An open-addressing hash index over the texts of both columns under one
/// comparison (exact bytes, or ASCII letters folded). For every distinct key
/// it keeps the lowest slot whose English text equals it and the lowest slot
/// whose galactic text equals it, so a lookup answers exactly as a scan from
/// slot 0 would.
class WordIndex {
 public:
  /// One key: the lowest slots, plus one, holding it in each column (0: none).
  /// Any slot a table can have fits (`Dictionary::kUnbounded`). 12 bytes, so
  /// that a search reads one cache line of the index in most cases.
  struct Entry {
    std::uint32_t tag;  ///< in the index: bits of the key's hash, never 0; 0 when free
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
    return (size_ + extra) * 2 > entries_.size();
  }

 private:
  /// The tag of a key whose hash is `hash`.
  static std::uint32_t tag_of(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 32) | 1;
  }

  std::vector<Entry> entries_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
};

template <class TextOf>
inline const WordIndex::Entry* WordIndex::find(std::string_view word, std::uint64_t hash,
                                               bool fold, TextOf&& text_of) const {
  if (entries_.empty()) return nullptr;
  const std::uint32_t tag = tag_of(hash);
  for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
    const Entry& e = entries_[i];
    if (e.tag == 0) return nullptr;
    if (e.tag != tag) continue;
    Column c = e.slot_plus1[0] ? kEngColumn : kGalColumn;
    std::string_view key = text_of(c, e.slot_plus1[c] - 1);
    if (key.size() == word.size() &&
        (fold ? equal_folded(key, word)
              : std::memcmp(key.data(), word.data(), key.size()) == 0))
      return &e;
  }
}

template <class TextOf>
inline void WordIndex::insert(std::string_view text, Column column, int slot, bool fold,
                              TextOf&& text_of) {
  std::uint64_t hash = fold ? hash_word<true>(text) : hash_word<false>(text);
  if (const Entry* found = find(text, hash, fold, text_of)) {
    Entry& e = entries_[static_cast<std::size_t>(found - entries_.data())];
    if (e.slot_plus1[column] == 0)
      e.slot_plus1[column] = static_cast<std::uint32_t>(slot) + 1;
    return;
  }
  std::size_t i = hash & mask_;
  while (entries_[i].tag != 0) i = (i + 1) & mask_;
  entries_[i].tag = tag_of(hash);
  entries_[i].slot_plus1[column] = static_cast<std::uint32_t>(slot) + 1;
  ++size_;
}

}  // namespace kez
