// The first of the items with each key, for the tools that look for
// repeated texts among many pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kez {

/// The first of the items with each key, in a table made for a number of
/// keys known at the start: a key is given as its hash and a test of
/// whether the key of an item kept is the same. An item is kept as its
/// place among the items, so the table costs four bytes a place.
class FirstOf {
 public:
  explicit FirstOf(std::size_t keys) {
    std::size_t size = 16;
    while (size < 2 * keys) size *= 2;
    slots_.assign(size, 0);
  }
  /// The place of the first item with the key of hash `hash` (`same(i)`
  /// tells whether item `i`'s key is it), or, when none is kept yet, nothing,
  /// with `item` kept as its first.
  template <class Same>
  std::optional<std::size_t> first(std::uint64_t hash, std::size_t item, Same&& same) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = (hash ^ (hash >> 29)) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == 0) {
        slots_[i] = static_cast<std::uint32_t>(item + 1);
        return std::nullopt;
      }
      if (same(slots_[i] - 1)) return slots_[i] - 1;
    }
  }

 private:
  std::vector<std::uint32_t> slots_;  // an item's place + 1; 0 for a free one
};

}  // namespace kez
