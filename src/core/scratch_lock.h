// The hold a session keeps on the scratch file of its directory.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace kez {

/// Keeps one session's claim to the scratch file of a directory (most often
/// the current one), so that two sessions there do not replace each other's
/// pairs.
/// The claim is the advisory lock of the file system on the directory
/// itself, which survives the renames that replace the file and leaves
/// nothing behind: it ends with the object or with the process, however
/// that ends.
class ScratchLock {
 public:
  /// A claim not yet taken, to be taken on `fs`, which must outlive it.
  explicit ScratchLock(FileSystem& fs) : fs_(fs) {}
  ScratchLock(const ScratchLock&) = delete;
  ScratchLock& operator=(const ScratchLock&) = delete;

  /// Claims the scratch file of `directory` unless it is claimed already.
  /// Returns true when this object holds the claim, and false when another
  /// running session does. A directory that cannot be locked at all (it
  /// cannot be opened, or its file system has no locks) is no other
  /// session's: true. An object claims one directory: the first it is given.
  bool acquire(const std::string& directory = ".");

 private:
  FileSystem& fs_;
  std::unique_ptr<DirectoryLock> lock_;
};

}  // namespace kez
