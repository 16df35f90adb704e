/*
 * Takes a directory's lock once; only EWOULDBLOCK means another session holds it.
 */
#include "core/scratch_lock.h"

#include <cerrno>

namespace kez {

bool ScratchLock::acquire(const std::string& directory) {
  if (lock_) return true;
  const Status s = fs_.lock(directory, lock_);
  return s.ok() || s.code() != EWOULDBLOCK;
}

}  // namespace kez
