/*
 * Tests the pair table: append keeps insertion order and repeated keys, and returns false once the
 * capacity is reached, leaving the size unchanged. Capacity is set per object, with kMaxPairs as
 * the default.
 */
#include "core/dictionary.h"

#include <gtest/gtest.h>

namespace kez {
namespace {

TEST(DictionaryTest, AppendKeepsOrderAndDuplicates) {
  Dictionary dict;
  EXPECT_TRUE(dict.append("sun", "tor"));
  EXPECT_TRUE(dict.append("sun", "vel"));
  ASSERT_EQ(dict.size(), 2);
  EXPECT_EQ(dict.pairs()[0].galactic, "tor");
  EXPECT_EQ(dict.pairs()[1].galactic, "vel");
  dict.clear();
  EXPECT_EQ(dict.size(), 0);
}

TEST(DictionaryTest, AppendFailsWhenFull) {
  Dictionary dict;
  for (int i = 0; i < Dictionary::kMaxPairs; ++i)
    ASSERT_TRUE(dict.append(std::to_string(i), "x"));
  // full() turns true on the last pair that fits, before an append has failed.
  EXPECT_TRUE(dict.full());
  EXPECT_FALSE(dict.append("one", "more"));
  EXPECT_EQ(dict.size(), Dictionary::kMaxPairs);
}

TEST(DictionaryTest, CapacityIsTheTablesOwn) {
  Dictionary small(2);
  EXPECT_TRUE(small.append("a", "b"));
  EXPECT_TRUE(small.append("c", "d"));
  EXPECT_TRUE(small.full());
  EXPECT_FALSE(small.append("e", "f"));
  Dictionary unbounded(Dictionary::kUnbounded);
  // The <= makes this kMaxPairs + 1 appends, one beyond the default capacity.
  for (int i = 0; i <= Dictionary::kMaxPairs; ++i)
    ASSERT_TRUE(unbounded.append(std::to_string(i), "x"));
  EXPECT_FALSE(unbounded.full());
}

}  // namespace
}  // namespace kez
