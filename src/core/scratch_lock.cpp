#include "core/scratch_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace kez {

ScratchLock::~ScratchLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool ScratchLock::acquire(const std::string& directory) {
  if (held_) return true;
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  int got;
  while ((got = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (got != 0) {
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    return !taken;
  }
  fd_ = fd;
  held_ = true;
  return true;
}

}  // namespace kez
