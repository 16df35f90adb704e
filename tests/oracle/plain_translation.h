// The plain meaning of translation, which the fast paths are checked
// against by the tests and the fuzz targets: a scan of the table from slot 0,
// the first match winning, and splitting at the listed separators one byte
// at a time. It shares no code with what it checks, only the types and the
// directions' search orders (which lookup_test checks on their own).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ascii_case.h"
#include "core/direction.h"

namespace kez::oracle {

/// The characters that end a word, as the rules list them.
inline constexpr std::string_view kSeparators =
    " ,?;:!@#$%^&*()_=+\"[]`~/\\1234567890.|\n";

/// True when `c` is one of `kSeparators`.
inline bool is_separator(char c) {
  return kSeparators.find(c) != std::string_view::npos;
}

/// One pair of a plain table.
struct Pair {
  std::string english;
  std::string galactic;
};

/// True when `a` equals `b`, byte for byte or, under `Case::fold`, with the
/// ASCII letters A to Z taken as a to z.
inline bool equal(std::string_view a, std::string_view b, Case letter_case) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (letter_case == Case::fold) {
      if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    }
    if (x != y) return false;
  }
  return true;
}

/// The lowest slot of `table` (pairs with `eng` and `gal` texts) whose text
/// in the column equals `word`, or -1.
template <class Table>
int slot(const Table& table, bool english, std::string_view word, Case letter_case) {
  int at = 0;
  for (const auto& p : table) {
    if (equal(english ? std::string_view(p.english) : std::string_view(p.galactic), word,
              letter_case))
      return at;
    ++at;
  }
  return -1;
}

/// What one word translates to, without the space after it: the partner
/// from the first column the direction's row names that holds the word, the
/// word bracketed, or " " for an empty word or one that starts with a space.
template <class Table>
std::string word(const Table& table, std::string_view w, Mode mode, Case letter_case) {
  if (w.empty() || w.front() == ' ') return " ";
  for (Column column : direction(mode).searched) {
    const int at = slot(table, column == kEngColumn, w, letter_case);
    if (at < 0) continue;
    const auto& p = table[static_cast<std::size_t>(at)];
    return std::string(column == kEngColumn ? p.galactic : p.english);
  }
  return "[" + std::string(w) + "]";
}

/// The words of `text`: its maximal runs of bytes that are not separators.
inline std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> found;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_separator(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_separator(text[i])) ++i;
    if (i > start) found.push_back(text.substr(start, i - start));
  }
  return found;
}

/// The translation of the words of `line`, each followed by a space.
template <class Table>
std::string words_of_line(const Table& table, std::string_view line, Mode mode,
                          Case letter_case) {
  std::string out;
  for (std::string_view w : words(line)) out += word(table, w, mode, letter_case) + " ";
  return out;
}

/// What a typed line translates to at the prompt: nothing for fewer than
/// two characters, else `words_of_line`.
template <class Table>
std::string line(const Table& table, std::string_view text, Mode mode, Case letter_case) {
  return text.size() < 2 ? std::string() : words_of_line(table, text, mode, letter_case);
}

/// What stream translation writes for `text`: for each line (ended by a
/// line feed, or the last one, which may be empty) its words, then a line
/// break. A carriage return before a line feed belongs to no word; Ctrl-Z
/// ends the text.
template <class Table>
std::string stream(const Table& table, std::string_view text, Mode mode,
                   Case letter_case) {
  text = text.substr(0, text.find('\x1a'));
  std::string out;
  for (;;) {
    const std::size_t lf = text.find('\n');
    std::string_view l = text.substr(0, lf);
    if (lf != std::string_view::npos && l.ends_with('\r')) l.remove_suffix(1);
    out += words_of_line(table, l, mode, letter_case);
    out += '\n';
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return out;
}

/// A small fixed-seed generator, the same on every machine.
class Rng {
 public:
  /// A generator that starts from `seed`.
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  /// The next 64 random bits.
  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// A number from 0 to n - 1.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  /// A text of up to `max` characters drawn from `alphabet`.
  std::string text(std::string_view alphabet, std::size_t max) {
    std::string s(below(max + 1), ' ');
    for (char& c : s) c = alphabet[below(alphabet.size())];
    return s;
  }

 private:
  std::uint64_t state_;
};

/// Every direction, for loops over all of them.
inline constexpr auto kModes = [] {
  std::array<Mode, kDirections.size()> modes{};
  for (std::size_t i = 0; i < modes.size(); ++i) modes[i] = kDirections[i].mode;
  return modes;
}();
/// The two case settings.
inline constexpr Case kCases[] = {Case::respect, Case::fold};

}  // namespace kez::oracle
