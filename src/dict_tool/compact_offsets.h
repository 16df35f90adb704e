// Offsets into a large text, in a sequence that never goes down (where each
// line begins, where each key ends), kept in four bytes each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kez {

/// A non-decreasing sequence of 64-bit offsets that costs four bytes an
/// offset: each is kept as its low 32 bits, and the places where the high
/// bits step up (past each 4 GiB of text) apart, so a text below 4 GiB
/// needs no more than the low bits.
class CompactOffsets {
 public:
  /// Adds `offset`, which must be no less than the last one added. Throws
  /// std::bad_alloc when memory runs out.
  void push_back(std::uint64_t offset) {
    const std::uint64_t high = offset >> 32;
    while (steps_.size() < high) steps_.push_back(low_.size());
    low_.push_back(static_cast<std::uint32_t>(offset));
  }
  /// The offset at place `i`, which must be below `size()`.
  std::uint64_t operator[](std::size_t i) const {
    std::uint64_t high = 0;
    if (!steps_.empty())
      high = static_cast<std::uint64_t>(
          std::upper_bound(steps_.begin(), steps_.end(), i) - steps_.begin());
    return high << 32 | low_[i];
  }
  std::size_t size() const { return low_.size(); }
  bool empty() const { return low_.empty(); }
  void reserve(std::size_t n) { low_.reserve(n); }
  /// Gives back the memory of the offsets, which are then none.
  void release() {
    std::vector<std::uint32_t>().swap(low_);
    std::vector<std::size_t>().swap(steps_);
  }

 private:
  std::vector<std::uint32_t> low_;
  // For each step of the high bits in turn, the place of the first offset
  // at or above it.
  std::vector<std::size_t> steps_;
};

}  // namespace kez
