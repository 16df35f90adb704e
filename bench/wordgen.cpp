#include "wordgen.h"

#include <algorithm>
#include <bit>
#include <string_view>

namespace kezbench {
namespace {

constexpr std::uint64_t kEnglishSeed = 0x6b657a2d656e67ULL;   // "kez-eng"
constexpr std::uint64_t kGalacticSeed = 0x6b657a2d67616cULL;  // "kez-gal"
constexpr std::uint64_t kUnknownSeed = 0x6b657a2d756e6bULL;   // "kez-unk"

/// Pieces of English-looking words; repeats weight the draw.
constexpr std::string_view kOnsets[] = {
    "",   "",   "",   "b",  "c",  "d",  "f",  "g",  "h", "h",  "l",  "m",  "m",  "n",
    "p",  "r",  "s",  "s",  "t",  "t",  "w",  "w",  "y", "th", "th", "sh", "ch", "st",
    "br", "tr", "gr", "pl", "wh", "fr", "cl", "sp", "k", "v",  "j",  "bl", "dr", "sl"};
constexpr std::string_view kVowels[] = {"a",  "a", "e",  "e",  "e",  "i",  "i",
                                        "o",  "o", "u",  "ea", "ou", "ai", "ee",
                                        "oo", "y", "ie", "oa", "a",  "o"};
constexpr std::string_view kCodas[] = {"",   "",  "",   "",   "n",  "t",  "s",  "d",
                                       "r",  "l", "m",  "ng", "st", "nd", "ck", "rt",
                                       "ll", "x", "th", "nt", "ve", "se", "ke", "re"};

/// Pieces of galactic words.
constexpr std::string_view kGalacticParts[] = {
    "zor", "kla", "vex", "qua", "thi", "ur",  "xan", "ka",  "mo", "zz",  "ix",
    "ee",  "og",  "ra",  "ktu", "yl",  "vro", "sha", "ghi", "nu", "zim", "qo",
    "xe",  "lak", "oon", "tz",  "vy",  "kri", "zu",  "dax", "ou", "jek"};

/// One piece drawn from `pieces`.
template <std::size_t N>
std::string_view pick(Rng& rng, const std::string_view (&pieces)[N]) {
  return pieces[rng.below(N)];
}

/// An English-looking word of exactly `length` letters.
std::string english_word(Rng& rng, std::size_t length) {
  std::string w;
  while (w.size() < length) {
    w += pick(rng, kOnsets);
    w += pick(rng, kVowels);
    w += pick(rng, kCodas);
  }
  w.resize(length);
  return w;
}

/// The length of the English word in slot `rank`: 2 letters for the first
/// slots, growing with the logarithm of the rank, up to 10.
std::size_t english_length(Rng& rng, std::size_t rank) {
  auto bits = static_cast<long>(std::bit_width(rank + 1));
  long length = 2 + bits * 6 / 10 + static_cast<long>(rng.below(3)) - 1;
  return static_cast<std::size_t>(std::clamp(length, 2L, 10L));
}

/// A galactic-looking word of 3 to 10 letters.
std::string galactic_word(Rng& rng) {
  std::size_t length = 3 + rng.below(8);
  std::string w;
  while (w.size() < length) w += pick(rng, kGalacticParts);
  w.resize(length);
  return w;
}

/// True when slot `i` repeats the English word of an earlier slot.
bool is_repeat_slot(std::size_t i) {
  return i >= 1000 && i % 1000 == 999;
}

/// The earlier slot whose English word slot `i` repeats.
std::size_t repeated_slot(std::size_t i) {
  return (i / 1000) * 11;
}

/// Puts the first letter of `w` in upper case.
void capitalise(std::string& w) {
  if (!w.empty() && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 32);
}

}  // namespace

Rng::Rng(std::uint64_t seed) {
  for (std::uint64_t& s : s_) {
    seed += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    s = z ^ (z >> 31);
  }
}

std::uint64_t Rng::next() {
  std::uint64_t result = std::rotl(s_[1] * 5, 7) * 9;
  std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = std::rotl(s_[3], 45);
  return result;
}

Zipf::Zipf(std::size_t n) : cumulative_(n) {
  std::uint64_t total = 0;
  for (std::size_t r = 0; r < n; ++r) {
    total += (std::uint64_t{1} << 32) / (r + 1);
    cumulative_[r] = total;
  }
}

std::size_t Zipf::draw(Rng& rng) const {
  std::uint64_t u = rng.below(cumulative_.back());
  auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), u);
  return static_cast<std::size_t>(it - cumulative_.begin());
}

std::vector<Pair> make_dictionary(std::size_t n) {
  // The whole universe of 8000 slots is made every time, so that a smaller
  // dictionary is a prefix of the full one.
  const std::size_t slots = std::max<std::size_t>(n, 8000);
  std::vector<Pair> pairs(slots);
  std::unordered_set<std::string> english;
  Rng eng_rng(kEnglishSeed);
  for (std::size_t i = 0; i < slots; ++i) {
    if (is_repeat_slot(i)) {
      pairs[i].english = pairs[repeated_slot(i)].english;
      continue;
    }
    std::size_t length = english_length(eng_rng, i);
    for (int tries = 0;; ++tries) {
      // Short lengths run out of fresh words; allow a longer one then.
      std::string w =
          english_word(eng_rng, std::min<std::size_t>(length + tries / 50, 10));
      if (w.find_first_of("aeiouy") != std::string::npos && english.insert(w).second) {
        pairs[i].english = std::move(w);
        break;
      }
    }
  }
  std::unordered_set<std::string> galactic;
  Rng gal_rng(kGalacticSeed);
  for (Pair& p : pairs) {
    for (;;) {
      std::string w = galactic_word(gal_rng);
      if (!english.contains(w) && galactic.insert(w).second) {
        p.galactic = std::move(w);
        break;
      }
    }
  }
  pairs.resize(n);
  return pairs;
}

TextMaker::TextMaker(const std::vector<Pair>& dict, std::uint64_t seed)
    : dict_(dict), rng_(seed), ranks_(dict.size()), unknown_ranks_(5000) {
  std::unordered_set<std::string> known;
  for (const Pair& p : dict) {
    known.insert(p.english);
    known.insert(p.galactic);
  }
  std::unordered_set<std::string> seen;
  Rng rng(kUnknownSeed);
  while (unknown_.size() < 5000) {
    std::string w = english_word(rng, 4 + rng.below(8));
    if (!known.contains(w) && seen.insert(w).second) unknown_.push_back(std::move(w));
  }
}

void TextMaker::token(std::string& out, bool sentence_start) {
  unsigned kind = static_cast<unsigned>(rng_.below(100));
  std::string w;
  if (kind < 70) {  // a word of the English column
    w = dict_[ranks_.draw(rng_)].english;
    if (rng_.chance(sentence_start ? 500 : 50)) capitalise(w);
  } else if (kind < 78) {  // a galactic word
    w = dict_[ranks_.draw(rng_)].galactic;
    if (rng_.chance(sentence_start ? 500 : 30)) capitalise(w);
  } else if (kind < 88) {  // a word the dictionary lacks, sometimes a name
    w = unknown_[unknown_ranks_.draw(rng_)];
    if (rng_.chance(sentence_start ? 500 : 200)) capitalise(w);
  } else if (kind < 93) {  // an English word with an apostrophe or a hyphen
    w = dict_[ranks_.draw(rng_)].english;
    switch (rng_.below(4)) {
      case 0:
        w += "'s";
        break;
      case 1:
        w += "n't";
        break;
      case 2:
        w.insert(0, 1, '\'');
        break;
      default:
        w += '-';
        w += dict_[ranks_.draw(rng_)].english;
        break;
    }
  } else {  // a number
    w = std::to_string(rng_.below(rng_.chance(700) ? 100 : 100000));
    if (rng_.chance(150)) {
      w += '.';
      w += std::to_string(rng_.below(100));
    }
  }
  if (rng_.chance(30)) {
    out += '"';
    out += w;
    out += '"';
  } else {
    out += w;
  }
}

void TextMaker::words(std::string& out, int words) {
  bool sentence_start = true;
  for (int i = 0; i < words; ++i) {
    if (i > 0) out += ' ';
    token(out, sentence_start);
    sentence_start = false;
    if (i + 1 == words) break;
    std::uint64_t p = rng_.below(1000);
    if (p < 70) {
      out += ',';
    } else if (p < 80) {
      out += ';';
    } else if (p < 110) {
      out += rng_.chance(800) ? '.' : (rng_.chance(500) ? '?' : '!');
      sentence_start = true;
    }
  }
  std::uint64_t end = rng_.below(10);
  out += end < 8 ? '.' : (end == 8 ? '?' : '!');
}

void TextMaker::line(std::string& out) {
  if (rng_.chance(20)) {  // a paragraph break
    out += '\n';
    return;
  }
  words(out, 5 + static_cast<int>(rng_.below(16)));
  out += '\n';
}

}  // namespace kezbench
