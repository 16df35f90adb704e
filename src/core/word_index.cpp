/*
 * Empties and sizes the index.
 */
#include "core/word_index.h"

namespace kez {

void WordIndex::reset(std::size_t keys) {
  // Stays a power of two for the mask: 100 keys give 256.
  std::size_t capacity = 64;
  while (capacity < keys * 2) capacity *= 2;
  places_.assign(capacity, Place{0, {{0, 0}}});
  mask_ = capacity - 1;
  size_ = 0;
}

}  // namespace kez
