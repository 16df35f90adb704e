// The first of the items with each key, for the tools that look for
// repeated texts among many pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kez {

/// The first of the items with each key: a key is given as its hash and a
/// test of whether the key of an item kept is the same. An item is kept as
/// its place among the items (below 2^32 - 1), so the table costs four
/// bytes a slot, at least 4/3 slots a key: room for the keys expected is
/// made at the start, and the table grows when more come.
class FirstOf {
 public:
  explicit FirstOf(std::size_t keys = 0) { slots_.assign(size_for(keys), 0); }

  /// The place of the first item with the key of hash `hash` (`same(i)`
  /// tells whether item `i`'s key is it), or, when none is kept yet, nothing,
  /// with `item` kept as its first. `hash_of(i)` gives the hash of item
  /// `i`'s key again when the table grows. Throws std::bad_alloc when
  /// memory runs out.
  template <class Same, class HashOf>
  std::optional<std::size_t> first(std::uint64_t hash, std::size_t item, Same&& same,
                                   HashOf&& hash_of) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot_of(hash, mask);
    for (; slots_[i] != 0; i = (i + 1) & mask)
      if (same(slots_[i] - 1)) return slots_[i] - 1;
    if (4 * (used_ + 1) > 3 * slots_.size()) {
      grow(hash_of);
      return first(hash, item, same, hash_of);
    }
    slots_[i] = static_cast<std::uint32_t>(item + 1);
    ++used_;
    return std::nullopt;
  }

  /// The place of the first item kept with the key of hash `hash`, as
  /// `first` finds it, or nothing; nothing is kept.
  template <class Same>
  std::optional<std::size_t> find(std::uint64_t hash, Same&& same) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = slot_of(hash, mask); slots_[i] != 0; i = (i + 1) & mask)
      if (same(slots_[i] - 1)) return slots_[i] - 1;
    return std::nullopt;
  }

 private:
  static std::size_t size_for(std::size_t keys) {
    std::size_t size = 16;
    while (3 * size < 4 * keys) size *= 2;
    return size;
  }
  static std::size_t slot_of(std::uint64_t hash, std::size_t mask) {
    return static_cast<std::size_t>(hash ^ (hash >> 29)) & mask;
  }
  template <class HashOf>
  void grow(HashOf& hash_of) {
    std::vector<std::uint32_t> old(2 * slots_.size(), 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const std::uint32_t kept : old) {
      if (kept == 0) continue;
      std::size_t i = slot_of(hash_of(kept - 1), mask);
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = kept;
    }
  }

  std::vector<std::uint32_t> slots_;  // an item's place + 1; 0 for a free one
  std::size_t used_ = 0;
};

}  // namespace kez
