/*
 * Two locks over the real file system compete for one directory, then a lock whose file system is
 * told to fail with a given error shows which errors refuse the claim.
 */
#include "core/scratch_lock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "platform/fault_file_system.h"
#include "scratch_dir.h"

namespace kez {
namespace {

TEST(ScratchLockTest, OneHolderPerDirectoryUntilItGoes) {
  test::InScratchDir dir;
  auto first = std::make_unique<ScratchLock>(posix_file_system());
  ScratchLock second(posix_file_system());
  EXPECT_TRUE(first->acquire());
  EXPECT_TRUE(first->acquire()) << "held already";
  EXPECT_FALSE(second.acquire());
  EXPECT_FALSE(second.acquire()) << "asked again, still held by the first";
  // Destroying the holder frees the claim, and the second lock gets it although it was refused
  // twice before.
  first.reset();
  EXPECT_TRUE(second.acquire());
  EXPECT_EQ(dir.list(), std::vector<std::string>{}) << "nothing left behind";
}

TEST(ScratchLockTest, OnlyALockHeldElsewhereRefusesTheClaim) {
  test::InScratchDir dir;
  struct Case {
    int error;
    bool claimed;
  };
  // EWOULDBLOCK means that another holder has the lock; the other two errors leave that open, so
  // the claim goes through.
  for (const Case& c :
       {Case{EWOULDBLOCK, false}, Case{ENOLCK, true}, Case{EACCES, true}}) {
    FileFaults faults;
    faults.lock_error = c.error;
    FaultFileSystem fs(posix_file_system(), faults);
    ScratchLock lock(fs);
    EXPECT_EQ(lock.acquire(), c.claimed) << c.error;
    EXPECT_EQ(lock.acquire(), c.claimed) << "asked again " << c.error;
  }
}

}  // namespace
}  // namespace kez
