// The characters that end a word: the one list every splitter reads.
#pragma once

#include <array>
#include <string_view>

namespace kez {

/// The characters that end a word. Everything else (apostrophe, hyphen, tab,
/// carriage return, NUL, bytes from 128 up ...) stays inside words.
inline constexpr std::string_view kSeparators =
    " ,?;:!@#$%^&*()_=+\"[]`~/\\1234567890.|\n";

/// A table, by byte, of the characters in `kSeparators`.
inline constexpr std::array<bool, 256> kSeparatorTable = [] {
  std::array<bool, 256> table{};
  for (char c : kSeparators) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

/// True when `c` ends a word.
constexpr bool is_separator(char c) {
  return kSeparatorTable[static_cast<unsigned char>(c)];
}

}  // namespace kez
