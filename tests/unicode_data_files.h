// Reading the Unicode Character Database's files (UnicodeData.txt,
// CaseFolding.txt and the like) for the tests that hold the Unicode of text
// mode against them.
#pragma once

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace kez::test {

/// A code point's number written in hex, as the files write them, spaces
/// around it allowed.
inline char32_t parse_hex(std::string_view text) {
  unsigned value = 0;
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  const auto last = text.find_last_not_of(' ');
  std::from_chars(text.data() + first, text.data() + last + 1, value, 16);
  return static_cast<char32_t>(value);
}

/// The code points of a space-separated list of hex numbers.
inline std::u32string parse_code_points(std::string_view text) {
  std::u32string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) out += parse_hex(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

/// `line` cut at `;`.
inline std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  for (std::size_t from = 0;;) {
    const std::size_t semi = line.find(';', from);
    out.push_back(line.substr(from, semi - from));
    if (semi == std::string_view::npos) return out;
    from = semi + 1;
  }
}

/// The version of a data file from its first line ("# CaseFolding-15.0.0.txt").
inline std::string header_version(const std::string& first_line) {
  const std::size_t dash = first_line.rfind('-');
  const std::size_t dot_txt = first_line.rfind(".txt");
  if (dash == std::string::npos || dot_txt == std::string::npos || dot_txt < dash)
    return {};
  return first_line.substr(dash + 1, dot_txt - dash - 1);
}

}  // namespace kez::test
