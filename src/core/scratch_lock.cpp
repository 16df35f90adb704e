#include "core/scratch_lock.h"

#include <cerrno>

namespace kez {

bool ScratchLock::acquire() {
  if (lock_) return true;
  const Status s = fs_.lock(".", lock_);
  return s.ok() || s.code() != EWOULDBLOCK;
}

}  // namespace kez
