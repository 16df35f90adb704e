// Letter case of ASCII text: the one place where A to Z fold to a to z.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kez {

/// How texts compare: byte for byte, or with the ASCII letters A to Z taken
/// as a to z (every other byte, those from 128 up included, as it stands).
enum class Case : std::uint8_t {
  respect,  ///< byte for byte
  fold,     ///< ASCII letters folded
};

/// The other case setting.
constexpr Case toggled(Case c) {
  return c == Case::respect ? Case::fold : Case::respect;
}

/// `c` with an ASCII capital made small; every other byte as it is.
constexpr unsigned char fold_byte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

/// `c` under `letter_case`: folded by `fold_byte`, or as it is.
constexpr char fold_char(char c, Case letter_case) {
  return letter_case == Case::fold
             ? static_cast<char>(fold_byte(static_cast<unsigned char>(c)))
             : c;
}

/// Eight packed bytes folded as `fold_byte` folds each of them.
constexpr std::uint64_t fold8(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t low7 = x & ~kHigh;
  const std::uint64_t at_least_a = low7 + (0x80 - 'A') * kOnes;  // high bit: byte >= 'A'
  const std::uint64_t past_z = low7 + (0x80 - 'Z' - 1) * kOnes;  // high bit: byte > 'Z'
  const std::uint64_t upper = at_least_a & ~past_z & ~x & kHigh;
  return x | (upper >> 2);
}

/// `text` with its ASCII capitals made small, as `fold_byte` makes them.
inline std::string folded_ascii(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(fold_byte(static_cast<unsigned char>(c)));
  return folded;
}

/// True when `a` and `b` are equal with the ASCII letters folded.
inline bool equal_folded(std::string_view a, std::string_view b) {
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
    if (fold_byte(static_cast<unsigned char>(*p)) !=
        fold_byte(static_cast<unsigned char>(*q)))
      return false;
  }
  return true;
}

/// True when `a` and `b` are the same text under `letter_case`.
inline bool same_text(std::string_view a, std::string_view b, Case letter_case) {
  return letter_case == Case::fold ? equal_folded(a, b) : a == b;
}

/// True when `text` begins with `prefix` under `letter_case`.
inline bool starts_with(std::string_view text, std::string_view prefix,
                        Case letter_case) {
  return text.size() >= prefix.size() &&
         same_text(text.substr(0, prefix.size()), prefix, letter_case);
}

}  // namespace kez
