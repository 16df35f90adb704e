/*
 * Keeps word pairs in slot order over text blocks of its own, and answers lookups first by
 * scanning, then through an index for each comparison. An append copies both texts, then enters
 * the new slot in whichever indexes already exist. The lowest slot has to win on both paths, so
 * indexes are filled upwards while the scan runs downwards.
 */
#include "core/dictionary.h"

#include <algorithm>
#include <cstring>

namespace kez {
namespace {

/// Texts are stored in blocks of at least this many bytes.
constexpr std::size_t kBlockSize = 64 * 1024;

/// Lookups answered by a scan of the table before its index is built: a
/// scan costs about what building the index costs a few times over.
constexpr int kScansBeforeIndex = 8;

}  // namespace

std::string_view Dictionary::store(std::string_view text) {
  if (text.empty()) return std::string_view("", 0);
  // A text that does not fit opens a new block and leaves the rest of the old one unused. Earlier
  // blocks stay where they are, so views already given out remain valid.
  if (text.size() > left_) {
    std::size_t size = std::max(kBlockSize, text.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    free_ = blocks_.back().get();
    left_ = size;
  }
  std::memcpy(free_, text.data(), text.size());
  std::string_view stored(free_, text.size());
  free_ += text.size();
  left_ -= text.size();
  return stored;
}

bool Dictionary::append(std::string_view eng, std::string_view gal) {
  if (full()) return false;
  pairs_.push_back(Pair{store(eng), store(gal)});
  // The pair is stored before it is indexed, because the index reads its texts back through
  // `pairs_`.
  const int slot = size() - 1;
  for (bool fold : {false, true}) {
    if (built_[fold]) index_slot(index_[fold], fold, slot);
  }
  return true;
}

void Dictionary::clear() {
  pairs_.clear();
  blocks_.clear();
  free_ = nullptr;
  left_ = 0;
  // Lowering the flags is enough, as `index_for` resets an index before refilling it. `scans_`
  // keeps its count.
  built_[0] = built_[1] = false;
}

void Dictionary::index_slot(WordIndex& index, bool fold, int slot) const {
  if (index.needs_growth(2)) {
    // Rebuilding in slot order keeps the lowest slot of every key.
    index.reset(4 * pairs_.size());
    for (int s = 0; s < slot; ++s) insert_pair(index, fold, s);
  }
  insert_pair(index, fold, slot);
}

void Dictionary::insert_pair(WordIndex& index, bool fold, int slot) const {
  const Pair& p = pairs_[static_cast<std::size_t>(slot)];
  index.insert(p.english, kEngColumn, slot, fold, text_of());
  index.insert(p.galactic, kGalColumn, slot, fold, text_of());
}

const WordIndex& Dictionary::index_for(bool fold) const {
  if (!built_[fold]) {
    WordIndex& index = index_[fold];
    index.reset(2 * pairs_.size());
    for (int slot = 0; slot < size(); ++slot) insert_pair(index, fold, slot);
    built_[fold] = true;
  }
  return index_[fold];
}

WordIndex::Entry Dictionary::slots(std::string_view word, Case letter_case) const {
  const bool fold = letter_case == Case::fold;
  WordIndex::Entry found{{0, 0}};
  // Both comparisons share the count: after five exact scans and three folded ones, the ninth
  // lookup builds an index.
  if (!built_[fold] && scans_ < kScansBeforeIndex) {
    ++scans_;
    auto same = [&](std::string_view text) { return same_text(text, word, letter_case); };
    // A lower match overwrites a higher one: a word in slots 5 and 2 is noted as 6, then as 3.
    for (std::size_t slot = pairs_.size(); slot-- > 0;) {
      if (same(pairs_[slot].english))
        found.slot_plus1[kEngColumn] = static_cast<std::uint32_t>(slot + 1);
      if (same(pairs_[slot].galactic))
        found.slot_plus1[kGalColumn] = static_cast<std::uint32_t>(slot + 1);
    }
    return found;
  }
  std::uint64_t hash = fold ? hash_word<true>(word) : hash_word<false>(word);
  if (const WordIndex::Entry* e = index_for(fold).find(word, hash, fold, text_of()))
    found = *e;
  return found;
}

}  // namespace kez
