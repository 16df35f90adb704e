// Writing a whole file so that a failure or a signal loses nothing: an
// existing file is replaced by a renamed temporary copy that keeps what the
// file was, or written in place where it cannot be replaced.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/raw_buffer.h"

namespace kez {

/// Failures forced on the steps of a file write, for tests: each step named
/// here fails as if its system call had, and the writer must then clean up
/// and report as for a real failure. The default forces nothing.
struct WriteFaults {
  /// Any write fails once this many bytes of the file have been written.
  std::size_t fail_after_bytes = static_cast<std::size_t>(-1);
  bool fail_create = false;  ///< the file (temporary or in place) is not created
  bool fail_owner = false;   ///< the temporary file cannot be given the old owner
  bool fail_group = false;   ///< nor the old group
  bool fail_mode = false;    ///< setting the temporary file's permission bits
  bool fail_sync = false;    ///< flushing the file to the disk
  bool fail_close = false;   ///< closing the file
  bool fail_rename = false;  ///< renaming the temporary file over the target
  /// When not 0, this signal is raised once `signal_after_bytes` bytes of
  /// the file have been written, as if it had arrived then.
  int signal = 0;
  std::size_t signal_after_bytes = 0;
};

/// The bytes of a file on their way to it: gathered in a buffer of bounded
/// size and written out whenever it fills, so a file of any size costs no
/// more memory than the buffer.
class FileSink {
 public:
  /// A sink that writes to the open file `fd` under `faults`.
  FileSink(int fd, const WriteFaults& faults) : fd_(fd), faults_(faults) {}

  /// Adds `text` to the file. False once any write has failed; what follows
  /// is then dropped.
  bool put(std::string_view text);
  /// Writes out what the buffer holds. False once any write has failed.
  bool flush();
  /// The number of bytes handed to the file so far.
  std::size_t written() const { return written_; }

 private:
  /// Writes all of `data` to the file, retrying short writes.
  bool write_out(std::string_view data);

  static constexpr std::size_t kCapacity = 64 * 1024;
  int fd_;
  const WriteFaults& faults_;
  RawBuffer buffer_{kCapacity};
  std::size_t used_ = 0;
  std::size_t written_ = 0;
  bool ok_ = true;
  bool signalled_ = false;
};

/// Puts the whole content of a file into a sink.
using FileContent = std::function<void(FileSink&)>;

/// Writes the file `path` with what `content` puts into a sink, called once.
///
/// An existing regular file, or the regular file that a symbolic link names
/// (the link stays), must be one the caller may open for writing; if not,
/// nothing is written and the write fails as that open did. It is replaced
/// atomically: a temporary file in its directory gets its owner and group
/// (where the owner cannot be kept, at least the group), then its permission
/// bits, less set-user-ID where the owner was not kept and set-group-ID where
/// the group was not; it is written, flushed to the disk and renamed over the
/// file, so a failure leaves the file as it was and removes the temporary
/// one. A file with more than one hard link, and one whose directory refuses
/// the temporary file (no permission), is written in place instead: over its
/// old bytes, then cut to the new length. A missing file is created the
/// same way as a replacement, with the usual creation mode. Anything else
/// (a device, a FIFO, a link that names no file) is opened for writing,
/// created or truncated, and written in place.
///
/// While the temporary file exists, SIGINT, SIGTERM and SIGHUP (those the
/// process does not ignore) remove it and then end the process as the
/// signal would have; the previous handling of each is restored afterwards.
///
/// Returns false when any step failed. Memory running out (std::bad_alloc)
/// is passed on to the caller, with the temporary file removed.
bool write_file(const std::string& path, const FileContent& content,
                const WriteFaults& faults);

}  // namespace kez
