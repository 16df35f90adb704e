// Distinct words made from numbers, for large tables of pairs.
#pragma once

#include <cstddef>
#include <string>

namespace kez::oracle {

/// `n` written in the letters a to z ("a", "b", ..., "ba", ...), so that it
/// stays one word (digits are separators). Distinct numbers give distinct
/// words.
inline std::string letters(std::size_t n) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('a' + n % 26));
    n /= 26;
  } while (n);
  return s;
}

}  // namespace kez::oracle
