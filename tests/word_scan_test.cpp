// The word scanner agrees with the plain splitting at separators.
#include "core/engine/word_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oracle/plain_translation.h"

namespace kez {
namespace {

// Puts each of the 256 byte values through classify64 and compares both masks with the plain
// per-byte tests.
template <class Classifier>
void check_classifier() {
  // The byte values start at offset 16, with 64 spare bytes behind them.
  std::string bytes(16 + 256 + 64, '\0');
  for (int c = 0; c < 256; ++c)
    bytes[16 + static_cast<std::size_t>(c)] = static_cast<char>(c);
  for (std::size_t at = 16; at < 16 + 256; at += 64) {
    std::uint64_t sep, nl;
    Classifier::classify64(bytes.data() + at, sep, nl);
    // Bit i of a mask answers for byte i of the block: the line feed, value 10, must set bit 10 of
    // nl in the first block.
    for (std::size_t i = 0; i < 64; ++i) {
      const char c = bytes[at + i];
      EXPECT_EQ((sep >> i) & 1, is_separator(c) ? 1u : 0u) << "byte " << int(c & 0xFF);
      EXPECT_EQ((nl >> i) & 1, c == '\n' ? 1u : 0u) << "byte " << int(c & 0xFF);
    }
  }
}

TEST(WordScanTest, ClassifiersAgreeWithTheSeparatorTable) {
  check_classifier<PlainClassifier>();
#if defined(KEZ_HAVE_AVX2)
  // Being compiled in does not mean the processor running the test has AVX2, so that is asked at
  // run time.
  if (__builtin_cpu_supports("avx2")) check_classifier<Avx2Classifier>();
#endif
}

/// The words and line feeds of `text`, as the scanner reports them.
template <class Classifier>
std::vector<std::string> scanned(const std::string& text) {
  // The padding is made of word characters, so a scanner running over either end of the text would
  // report a word with extra x's.
  std::string buf = std::string(16, 'x') + text + std::string(64, 'x');
  std::vector<std::string> events;
  // A line feed arrives either as the flag on a word or through the second callback. Both are
  // recorded as "\n" after the words before them, giving one flat list to compare.
  scan_words<Classifier>(
      buf.data() + 16, buf.data() + 16 + text.size(),
      [&](const char* w, std::size_t n, bool newline) {
        events.emplace_back(w, n);
        if (newline) events.emplace_back("\n");
      },
      [&] { events.emplace_back("\n"); });
  return events;
}

/// The same, by the plain splitting.
std::vector<std::string> plain(const std::string& text) {
  std::vector<std::string> events;
  std::size_t from = 0;
  // The piece after the last line feed is split too, even when empty: "a\n" gives "a" and "\n",
  // then an empty rest that adds nothing.
  for (;;) {
    std::size_t lf = text.find('\n', from);
    std::string_view line(text.data() + from,
                          (lf == std::string::npos ? text.size() : lf) - from);
    for (std::string_view w : oracle::words(line)) events.emplace_back(w);
    if (lf == std::string::npos) break;
    events.emplace_back("\n");
    from = lf + 1;
  }
  return events;
}

TEST(WordScanTest, MatchesPlainSplitting) {
  oracle::Rng rng(99);
  // Lengths of 63, 64 and 65 put word ends and separators right at the edge of a 64-byte block.
  std::vector<std::string> texts = {"",
                                    "a",
                                    "\n",
                                    "a\n",
                                    "\na",
                                    " a ",
                                    std::string(64, 'w'),
                                    std::string(63, 'w') + " ",
                                    std::string(65, 'w'),
                                    std::string(64, ' ') + "w",
                                    std::string(200, 'w') + "\n\n"};
  for (int i = 0; i < 300; ++i) texts.push_back(rng.text("ab .\n'-\r\x80", 300));
  for (const std::string& t : texts) {
    EXPECT_EQ(scanned<PlainClassifier>(t), plain(t)) << t;
#if defined(KEZ_HAVE_AVX2)
    if (__builtin_cpu_supports("avx2")) {
      EXPECT_EQ(scanned<Avx2Classifier>(t), plain(t)) << t;
    }
#endif
  }
}

}  // namespace
}  // namespace kez
