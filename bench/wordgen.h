// Deterministic benchmark data: a dictionary of word pairs and English-like text.
//
// Everything here is derived from fixed seeds with integer arithmetic only, so
// the same sizes give the same bytes with every compiler and standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace kezbench {

/// A small, fast pseudo-random generator (xoshiro256**, seeded by splitmix64).
class Rng {
 public:
  /// Seeds the four words of state from `seed`.
  explicit Rng(std::uint64_t seed);
  /// The next 64 random bits.
  std::uint64_t next();
  /// A number from 0 to `n` - 1 (`n` > 0).
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  /// True with a chance of `per_mille` in 1000.
  bool chance(unsigned per_mille) { return below(1000) < per_mille; }

 private:
  std::uint64_t s_[4];
};

/// Draws ranks 0 to n - 1 with Zipf-like frequencies (weight 1 / (rank + 1)).
class Zipf {
 public:
  /// A sampler over `n` ranks (`n` > 0).
  explicit Zipf(std::size_t n);
  /// One rank.
  std::size_t draw(Rng& rng) const;

 private:
  std::vector<std::uint64_t> cumulative_;
};

/// One pair of the benchmark dictionary.
struct Pair {
  std::string english;
  std::string galactic;
};

/// The first `n` pairs of the benchmark dictionary. Slot order is frequency
/// rank: the commonest (and shortest) English words come first. English words
/// are lower-case letter words of 2 to 10 letters; galactic words are
/// lower-case too and never equal an English word. Every slot 1999, 2999, ...
/// repeats the English word of an early slot with a fresh galactic partner,
/// so that the lowest slot must win. A smaller dictionary is a prefix of a
/// larger one.
std::vector<Pair> make_dictionary(std::size_t n);

/// Makes lines of English-like text from a dictionary: 5 to 20 words a line,
/// about 70% of them from the English column with Zipf-like frequencies, some
/// capitalised, some galactic, some unknown, some with an apostrophe or a
/// hyphen inside, numbers, punctuation and quotes. ASCII only.
class TextMaker {
 public:
  /// A maker over `dict` (not empty; it must outlive the maker).
  TextMaker(const std::vector<Pair>& dict, std::uint64_t seed);
  /// Appends one line, line feed included, to `out`.
  void line(std::string& out);
  /// Appends one line of exactly `words` tokens, without a line feed.
  void words(std::string& out, int words);
  /// A word the dictionary lacks in either column.
  const std::string& unknown_word(std::size_t i) const {
    return unknown_[i % unknown_.size()];
  }

 private:
  /// Appends one word, number or quoted word to `out`.
  void token(std::string& out, bool sentence_start);

  const std::vector<Pair>& dict_;
  Rng rng_;
  Zipf ranks_;
  std::vector<std::string> unknown_;
  Zipf unknown_ranks_;
};

}  // namespace kezbench
