// The plain meaning of a lookup, for checking the fast ones: a scan of the
// table from slot 0, the first match winning.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/dictionary.h"
#include "core/lookup.h"

namespace kez::test {

/// The lowest slot whose text in the column equals `word` under `CASE`, or -1.
inline int reference_slot(const Dictionary& dict, bool english, std::string_view word,
                          int CASE) {
  for (int slot = 0; slot < dict.wcount(); ++slot) {
    const vocent& p = dict.voc()[static_cast<std::size_t>(slot)];
    if (jcmp(english ? p.eng : p.gal, word, CASE) == 0) return slot;
  }
  return -1;
}

/// `word` in square brackets, the form of a missed word.
inline std::string bracketed(std::string_view word) {
  std::string s(1, '[');
  s.append(word);
  s.push_back(']');
  return s;
}

/// What `trans` must return for `word`.
inline std::string reference_trans(const Dictionary& dict, std::string_view word,
                                   int mode, int CASE) {
  if (word.empty() || word.front() == ' ') return " ";
  const auto& voc = dict.voc();
  if (mode != kGalacticInput) {
    int e = reference_slot(dict, true, word, CASE);
    if (e >= 0) return std::string(voc[static_cast<std::size_t>(e)].gal);
    if (mode == kEnglishInput) return bracketed(word);
  }
  int g = reference_slot(dict, false, word, CASE);
  if (g >= 0) return std::string(voc[static_cast<std::size_t>(g)].eng);
  return bracketed(word);
}

/// A small fixed-seed generator, the same on every machine.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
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

}  // namespace kez::test
