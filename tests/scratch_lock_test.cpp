#include "core/scratch_lock.h"

#include <gtest/gtest.h>

#include <memory>

#include "scratch_dir.h"

namespace kez {
namespace {

TEST(ScratchLockTest, OneHolderPerDirectoryUntilItGoes) {
  test::InScratchDir dir;
  auto first = std::make_unique<ScratchLock>();
  ScratchLock second;
  EXPECT_TRUE(first->acquire());
  EXPECT_TRUE(first->acquire()) << "held already";
  EXPECT_FALSE(second.acquire());
  EXPECT_FALSE(second.acquire()) << "asked again, still held by the first";
  first.reset();
  EXPECT_TRUE(second.acquire());
  EXPECT_EQ(dir.list(), std::vector<std::string>{}) << "nothing left behind";
}

}  // namespace
}  // namespace kez
