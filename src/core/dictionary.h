// The dictionary table: an ordered list of word pairs, with its index.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ascii_case.h"
#include "core/column.h"
#include "core/word_index.h"

namespace kez {

/// One word pair. Either text may be empty or hold spaces; neither holds a
/// double quote or a line feed when it comes from a language file. The texts
/// belong to the table and stay valid until it is emptied.
struct Pair {
  std::string_view english;   ///< the English text
  std::string_view galactic;  ///< the galactic text
};

/// The text of `pair` in `column`.
inline std::string_view text_in(const Pair& pair, Column column) {
  return column == kEngColumn ? pair.english : pair.galactic;
}

/// The ordered table of word pairs that every lookup consults. Pairs keep
/// the order in which they were loaded or appended; duplicates stay, and the
/// lowest slot wins a lookup. The table owns the texts of its pairs.
///
/// Not safe for concurrent readers: the index of a comparison is built by the
/// first lookup under it (`slots` is const, yet it writes), so a table that
/// threads share must have every lookup they make done before they start, or
/// be read through a table built from it (`TranslationTable`).
class Dictionary {
 public:
  /// The most pairs a table holds unless made with another capacity; a load
  /// stops there and an append fails.
  static constexpr int kMaxPairs = 8000;
  /// The capacity of a table bounded only by memory.
  static constexpr int kUnbounded = std::numeric_limits<int>::max();

  /// An empty table that holds at most `kMaxPairs` pairs.
  Dictionary() = default;
  /// An empty table that holds at most `capacity` pairs.
  explicit Dictionary(int capacity) : capacity_(capacity) {}
  Dictionary(Dictionary&&) = default;
  Dictionary& operator=(Dictionary&&) = default;

  /// The pairs in use, slot 0 first.
  const std::vector<Pair>& pairs() const { return pairs_; }
  /// The number of pairs in use.
  int size() const { return static_cast<int>(pairs_.size()); }
  /// The most pairs the table holds.
  int capacity() const { return capacity_; }
  /// True when the table holds `capacity()` pairs.
  bool full() const { return size() >= capacity_; }

  /// Stores copies of two texts as a pair in the next slot. Returns false,
  /// storing nothing, when full.
  bool append(std::string_view eng, std::string_view gal);
  /// Releases every pair.
  void clear();
  /// Makes room for `pairs` pairs in all, to spare regrowth during a load.
  void reserve(int pairs) { pairs_.reserve(static_cast<std::size_t>(pairs)); }

  /// The lowest slot, plus one, whose text in each column is `word` under
  /// `letter_case`, in `slot_plus1` (0: none is; `slot` gives the slot).
  WordIndex::Entry slots(std::string_view word, Case letter_case) const;

 private:
  /// Gives the index the stored text of a slot in a column.
  struct TextOf {
    const std::vector<Pair>* voc;
    std::string_view operator()(Column c, int slot) const {
      return text_in((*voc)[static_cast<std::size_t>(slot)], c);
    }
  };
  TextOf text_of() const { return TextOf{&pairs_}; }
  /// Copies `text` into the table's own storage.
  std::string_view store(std::string_view text);
  /// The index under one comparison, built on first use.
  const WordIndex& index_for(bool fold) const;
  /// Enters `slot` in a built index, growing it when needed.
  void index_slot(WordIndex& index, bool fold, int slot) const;
  /// Enters both texts of `slot` in an index with room for them.
  void insert_pair(WordIndex& index, bool fold, int slot) const;

  int capacity_ = kMaxPairs;
  std::vector<Pair> pairs_;
  std::vector<std::unique_ptr<char[]>> blocks_;  // text storage; blocks never move
  char* free_ = nullptr;
  std::size_t left_ = 0;
  // The indexes, [0] for exact bytes and [1] with ASCII letters folded, are
  // built on first need: a run that looks up a handful of words scans.
  mutable WordIndex index_[2];
  mutable bool built_[2] = {false, false};
  mutable int scans_ = 0;
};

}  // namespace kez
