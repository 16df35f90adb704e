// A file system that fails chosen steps, for tests: it wraps another one and
// passes every call on, except those its faults name, which fail as if the
// system had failed them. Failures of every step, and signals in the middle
// of a write, can so be tried on the real file system beneath.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace kez {

/// The steps a `FaultFileSystem` fails. The default fails nothing.
struct FileFaults {
  /// The write that goes past this many bytes of a file fails (ENOSPC); the
  /// bytes before the limit are written. Only that one write fails: later
  /// ones (putting the old bytes back, say) go through.
  std::size_t fail_after_bytes = static_cast<std::size_t>(-1);
  bool fail_reserve = false;  ///< `WriteFile::reserve` (ENOSPC)
  bool fail_read = false;     ///< `WriteFile::read_all` (EIO)
  bool fail_create = false;   ///< opening for writing, or a temporary file (ENOSPC)
  bool fail_owner = false;    ///< `WriteFile::set_owner` (EPERM)
  bool fail_group = false;    ///< `WriteFile::set_group` (EPERM)
  bool fail_mode = false;     ///< `WriteFile::set_mode` (EPERM)
  bool fail_sync = false;     ///< `WriteFile::sync` (EIO)
  bool fail_close = false;    ///< `WriteFile::close`, after closing the file (EIO)
  bool fail_rename = false;   ///< `TempFile::commit`, which removes the file (EXDEV)
  /// When not 0, `lock` fails with this error number (EWOULDBLOCK: another
  /// holder has the lock; ENOLCK: the directory takes no locks).
  int lock_error = 0;
  /// When not 0, this signal is raised once `signal_after_bytes` bytes of a
  /// file have been written, as if it had arrived then.
  int signal = 0;
  std::size_t signal_after_bytes = 0;
  /// A read gives at most this many bytes (at least 1), as a pipe may.
  std::size_t read_piece = static_cast<std::size_t>(-1);
  /// A read fails (EIO) once this many bytes of a file have been read.
  std::size_t fail_read_after_bytes = static_cast<std::size_t>(-1);
};

/// A file system that passes every call on to `base` except the steps that
/// `faults` fails. Bytes are counted per open file. `base` must outlive it,
/// and the handles it gives must go before it.
class FaultFileSystem final : public FileSystem {
 public:
  /// Wraps `base`, failing what `faults` names.
  FaultFileSystem(FileSystem& base, const FileFaults& faults)
      : base_(base), faults_(faults) {}

  /// As the base file system's; the file's reads are cut and fail as
  /// `FileFaults` says.
  Status open_read(const std::string& path, std::unique_ptr<ReadFile>& file) override;
  /// Fails when `fail_create`; the file's writing steps fail as `FileFaults` says.
  Status open_write(const std::string& path, std::unique_ptr<WriteFile>& file,
                    Create create = Create::if_missing) override;
  /// Fails when `fail_create`; the file's writing steps fail as `FileFaults` says.
  Status open_update(const std::string& path, std::unique_ptr<WriteFile>& file) override;
  /// Fails when `fail_create`; the file's steps, its rename included, fail
  /// as `FileFaults` says.
  Status create_temp(const std::string& dir, std::unique_ptr<TempFile>& file) override;
  /// As the base file system's.
  Status identify(const std::string& path, FileInfo& info,
                  Links links = Links::follow) override;
  /// As the base file system's.
  Status real_path(const std::string& path, std::string& real) override;
  /// As the base file system's.
  Status read_link(const std::string& path, std::string& target) override;
  /// As the base file system's.
  Status list_directory(const std::string& dir,
                        std::vector<DirectoryEntry>& entries) override;
  /// As the base file system's.
  std::uint32_t creation_mode() override;
  /// As the base file system's.
  std::uint32_t user() override;
  /// As the base file system's.
  std::unique_ptr<SignalHold> hold_signals() override;
  /// Fails with `lock_error` when that is set; else as the base file system's.
  Status lock(const std::string& dir, std::unique_ptr<DirectoryLock>& lock) override;
  /// Fails with `lock_error` when that is set; else as the base file system's.
  Status lock_file(const std::string& path, std::unique_ptr<DirectoryLock>& lock,
                   FileInfo& locked) override;

 private:
  FileSystem& base_;
  FileFaults faults_;
};

}  // namespace kez
