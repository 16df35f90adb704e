/*
 * Checks that a lock on the current directory has one holder at a time, and that a failed attempt
 * hands back its error code instead of claiming the directory. Both tests first move into a fresh
 * scratch directory, so their locks meet no others.
 */
#include "core/scratch_lock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "doubles/fault_file_system.h"
#include "scratch_dir.h"

namespace kez {
namespace {

TEST(ScratchLockTest, OneHolderPerDirectoryUntilItGoes) {
  test::InScratchDir dir;
  auto first = std::make_unique<ScratchLock>(posix_file_system());
  ScratchLock second(posix_file_system());
  EXPECT_TRUE(first->acquire().ok());
  EXPECT_TRUE(first->acquire().ok()) << "held already";
  EXPECT_EQ(second.acquire().code(), EWOULDBLOCK);
  EXPECT_EQ(second.acquire().code(), EWOULDBLOCK)
      << "asked again, still held by the first";
  // Destroying the holder is what frees the directory; the second lock can then succeed on a later
  // try.
  first.reset();
  EXPECT_TRUE(second.acquire().ok());
  EXPECT_EQ(dir.list(), std::vector<std::string>{}) << "nothing left behind";
}

// A lock that cannot be taken is no claim, whatever kept it from being taken.
TEST(ScratchLockTest, EveryFailedLockRefusesTheClaim) {
  test::InScratchDir dir;
  for (int error : {EWOULDBLOCK, ENOLCK, EACCES}) {
    FileFaults faults;
    faults.lock_error = error;
    FaultFileSystem fs(posix_file_system(), faults);
    ScratchLock lock(fs);
    EXPECT_EQ(lock.acquire().code(), error);
    EXPECT_EQ(lock.acquire().code(), error) << "asked again " << error;
  }
}

}  // namespace
}  // namespace kez
