// The index and the table of finished translations answer exactly as a scan
// of the table would, whatever the table holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/translation_table.h"
#include "core/lookup.h"
#include "core/translate.h"
#include "oracle/plain_translation.h"

namespace kez {
namespace {

using oracle::kCases;
using oracle::kModes;
using oracle::Rng;

// Few letters and short texts, so that keys collide in both columns, in
// both case settings, and across columns.
constexpr std::string_view kAlphabet = "aAbB \xc4\xe4-";

/// Checks every lookup of `word` against the scan.
void check_word(const Dictionary& dict, const std::string& word) {
  for (Case letter_case : kCases) {
    const int fold = letter_case == Case::fold;
    for (bool english : {true, false}) {
      const int slot =
          dict.slots(word, letter_case).slot(english ? kEngColumn : kGalColumn);
      ASSERT_EQ(slot, oracle::slot(dict.pairs(), english, word, letter_case))
          << "word '" << word << "' fold " << fold << (english ? " eng" : " gal");
    }
    for (Mode mode : kModes) {
      std::string got;
      append_word(got, dict, word, mode, letter_case);
      ASSERT_EQ(got, oracle::word(dict.pairs(), word, mode, letter_case) + " ")
          << "word '" << word << "' mode " << direction(mode).label << " fold " << fold;
    }
  }
}

TEST(WordIndexTest, MatchesTheScanThroughAppendsAndClears) {
  Rng rng(20261222);
  for (int round = 0; round < 20; ++round) {
    Dictionary dict;
    const int pairs = static_cast<int>(rng.below(300));
    for (int i = 0; i < pairs; ++i) {
      dict.append(rng.text(kAlphabet, 4), rng.text(kAlphabet, 4));
      // Look up now and then, so that appends land in a built index.
      if (rng.below(16) == 0) check_word(dict, rng.text(kAlphabet, 4));
    }
    for (int i = 0; i < 200; ++i) check_word(dict, rng.text(kAlphabet, 4));
    for (const Pair& p : dict.pairs()) {
      check_word(dict, std::string(p.english));
      check_word(dict, std::string(p.galactic));
    }
    dict.clear();
    check_word(dict, "a");
    dict.append("a", "b");
    check_word(dict, "A");
  }
}

TEST(WordIndexTest, LongTextsAndEveryByte) {
  Dictionary dict;
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  dict.append(all, "every byte");
  dict.append(std::string(1000, 'x') + "Y", "long");
  dict.append(std::string(1000, 'X') + "y", "longer");
  for (const std::string& word : {all, std::string(1000, 'x') + "y",
                                  std::string(1000, 'X') + "Y", std::string(1000, 'x')}) {
    check_word(dict, word);
  }
}

TEST(TranslationTableTest, AnswersAsTheLookupDoes) {
  Rng rng(7);
  // Keys around the 8- and 16-byte borders of the table's layout, and texts
  // around the length it keeps inside its entries.
  auto key = [&] {
    std::string k = rng.text("aAbB\xe4", 3);
    const std::size_t pad =
        std::vector<std::size_t>{0, 5, 7, 8, 9, 15, 16, 17, 30}[rng.below(9)];
    return k + std::string(pad, 'q');
  };
  for (int round = 0; round < 10; ++round) {
    Dictionary dict;
    for (int i = 0; i < 400; ++i) {
      std::string gal = rng.below(4) ? key() : key() + " " + key();  // some never words
      dict.append(key(), rng.below(3) ? gal : std::string(rng.below(40), 'g'));
    }
    std::vector<std::string> words;
    for (const Pair& p : dict.pairs()) words.emplace_back(p.english);
    for (int i = 0; i < 400; ++i) words.push_back(key());
    for (Case letter_case : kCases) {
      for (Mode mode : kModes) {
        TranslationTable table;
        table.build(dict, mode, letter_case);
        ASSERT_TRUE(table.usable());
        for (const std::string& w : words) {
          if (w.empty()) continue;
          std::string padded = std::string(8, '#') + w + std::string(16, '#');
          const char* at = padded.data() + 8;
          std::uint64_t prefix = load_prefix8(at, w.size());
          if (letter_case == Case::fold) prefix = fold8(prefix);
          const TranslationTable::Entry* e = table.find(at, w.size(), prefix);
          const TranslationTable::Finder finder = table.finder();
          ASSERT_EQ(letter_case == Case::fold
                        ? finder.find_as<true>(at, w.size(), prefix)
                        : finder.find_as<false>(at, w.size(), prefix),
                    e)
              << w;
          const std::string want = oracle::word(dict.pairs(), w, mode, letter_case) + " ";
          if (e) {
            ASSERT_EQ(std::string(table.text(*e)), want)
                << w << " mode " << direction(mode).label;
          } else {
            ASSERT_EQ(want, "[" + w + "] ") << w << " mode " << direction(mode).label
                                            << " fold " << (letter_case == Case::fold);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kez
