// The byte masks of the text scan agree with its table, one byte at a time.
#include "core/text/run_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/text/word_forms.h"

namespace kez {
namespace {

bool same(const run_scan::Masks& a, const run_scan::Masks& b) {
  return a.white == b.white && a.word == b.word && a.joiner == b.joiner &&
         a.address == b.address && a.dot == b.dot && a.w == b.w && a.high == b.high &&
         a.line_feed == b.line_feed;
}

TEST(RunScanTest, MasksOfEveryByteAtEveryPlaceAgreeWithTheTable) {
  // Byte (k + 17 i) at place i: each of the 256 bytes comes at every place.
  char bytes[64];
  for (int k = 0; k < 256; ++k) {
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<char>((k + 17 * i) & 0xFF);
    for (int part = 0; part < 4; ++part) {
      const char* p = bytes + 16 * part;
      ASSERT_TRUE(same(run_scan::classify16(p), run_scan::classify16_bytes(p))) << k;
    }
    const run_scan::Masks64 m = run_scan::classify64(bytes);
#if defined(KEZ_RUN_SCAN_AVX2)
    if (__builtin_cpu_supports("avx2")) {
      const run_scan::Masks64 a = run_scan::Avx2Scan::classify64(bytes);
      ASSERT_TRUE(a.white == m.white && a.word == m.word && a.joiner == m.joiner &&
                  a.address == m.address && a.dot == m.dot && a.w == m.w &&
                  a.high == m.high && a.line_feed == m.line_feed)
          << k;
    }
#endif
    for (int i = 0; i < 64; ++i) {
      const std::uint8_t f = run_scan::flags(bytes[i]);
      const auto bit = [&](std::uint64_t mask) { return ((mask >> i) & 1) != 0; };
      ASSERT_EQ(bit(m.white), (f & run_scan::kWhite) != 0) << k << " " << i;
      ASSERT_EQ(bit(m.word), (f & run_scan::kWord) != 0) << k << " " << i;
      ASSERT_EQ(bit(m.high), (f & run_scan::kHigh) != 0) << k << " " << i;
      ASSERT_EQ(bit(m.line_feed), bytes[i] == '\n') << k << " " << i;
    }
  }
}

TEST(RunScanTest, FlagsFollowTheWordRules) {
  for (int c = 0; c < 128; ++c) {
    const std::uint8_t f = words::kAscii[static_cast<std::size_t>(c)];
    const std::uint8_t g = run_scan::flags(static_cast<char>(c));
    EXPECT_EQ((g & run_scan::kWhite) != 0, (f & words::kWhite) != 0) << c;
    EXPECT_EQ((g & run_scan::kWord) != 0, (f & words::kWord) != 0) << c;
    EXPECT_EQ((g & run_scan::kJoiner) != 0, (f & words::kJoiner) != 0) << c;
  }
}

/// The bits of `runs` in a run that holds a bit of `seeds`, bit by bit.
std::uint64_t filled_one_by_one(std::uint64_t seeds, std::uint64_t runs) {
  std::uint64_t out = 0;
  for (int i = 0; i < 64;) {
    if (!((runs >> i) & 1)) {
      ++i;
      continue;
    }
    int j = i;
    std::uint64_t run = 0;
    while (j < 64 && ((runs >> j) & 1)) run |= std::uint64_t{1} << j++;
    if (seeds & run) out |= run;
    i = j;
  }
  return out;
}

TEST(RunScanTest, FillRunsAgreesWithRunsFilledOneByOne) {
  std::mt19937_64 random(7);
  for (int n = 0; n < 20000; ++n) {
    // Runs of every length, long ones among them: AND a few words together
    // now and then, OR them now and then.
    std::uint64_t runs = random();
    if (n % 3 == 1) runs |= random() | random();
    if (n % 3 == 2) runs &= random() & random();
    if (n % 5 == 0) runs = ~std::uint64_t{0} >> (n % 64);
    const std::uint64_t seeds = runs & random() & random() & random();
    ASSERT_EQ(run_scan::fill_runs(seeds, runs), filled_one_by_one(seeds, runs))
        << std::hex << seeds << " " << runs;
  }
}

TEST(RunScanTest, ShortWordsAreSettledByTheirBitsAsByTheirLetters) {
  std::mt19937 random(11);
  const std::string alphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int n = 0; n < 20000; ++n) {
    const std::size_t size = 1 + random() % 12;
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
      // Mostly lower case, with capitals and digits now and then.
      const unsigned pick = random() % 10;
      word += pick < 6   ? alphabet[random() % 26]
              : pick < 9 ? alphabet[26 + random() % 26]
                         : alphabet[52 + random() % 10];
    }
    const std::string padded = std::string(8, ' ') + word + std::string(8, 'Q');
    ASSERT_EQ(WordForms::settles_letters_and_digits(padded.data() + 8, size),
              WordForms::settles_ascii(word))
        << word;
  }
}

}  // namespace
}  // namespace kez
