/*
 * Asks the file system for the lock only until one is held.
 */
#include "core/scratch_lock.h"

namespace kez {

Status ScratchLock::acquire(const std::string& directory) {
  if (lock_) return {};
  return fs_.lock(directory, lock_);
}

}  // namespace kez
