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
  /// Done when this object holds the claim; EWOULDBLOCK when another running
  /// session does; and any other failure of the lock (a directory the user
  /// may not read, as one of mode 333; a file system without locks) as it
  /// came: no claim is then held, and the scratch file is not to be written,
  /// since another session could not be kept from writing it too. An object
  /// claims one directory: the first it is given.
  Status acquire(const std::string& directory = ".");

 private:
  FileSystem& fs_;
  std::unique_ptr<DirectoryLock> lock_;
};

}  // namespace kez
