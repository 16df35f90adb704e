#include "core/word_index.h"

namespace kez {

bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  std::size_t n = a.size();
  for (; n >= 8; p += 8, q += 8, n -= 8) {
    std::uint64_t x, y;
    std::memcpy(&x, p, 8);
    std::memcpy(&y, q, 8);
    if (fold8(x) != fold8(y)) return false;
  }
  for (; n; ++p, ++q, --n) {
    if (fold1(static_cast<unsigned char>(*p)) != fold1(static_cast<unsigned char>(*q)))
      return false;
  }
  return true;
}

void WordIndex::reset(std::size_t keys) {
  std::size_t capacity = 64;
  while (capacity < keys * 2) capacity *= 2;
  entries_.assign(capacity, Entry{0, {0, 0}});
  mask_ = capacity - 1;
  size_ = 0;
}

}  // namespace kez
