// The hold a session keeps on the scratch file of its directory.
#pragma once

#include <string>

namespace kez {

/// Keeps one session's claim to the scratch file of a directory (most often
/// the current one), so that two sessions there do not replace each other's
/// pairs.
/// The claim is an advisory lock on the directory itself (flock), which
/// survives the renames that replace the file and leaves nothing behind: it
/// ends with the object or with the process, however that ends.
class ScratchLock {
 public:
  ScratchLock() = default;
  ~ScratchLock();
  ScratchLock(const ScratchLock&) = delete;
  ScratchLock& operator=(const ScratchLock&) = delete;

  /// Claims the scratch file of `directory` unless it is claimed already.
  /// Returns true when this object holds the claim, and false when another
  /// running session does. A directory that cannot be locked at all (it
  /// cannot be opened, or its file system has no locks) is no other
  /// session's: true. An object claims one directory: the first it is given.
  bool acquire(const std::string& directory = ".");

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace kez
