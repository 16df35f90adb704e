// Writing a whole file so that a failure or a signal loses nothing: an
// existing file is replaced by a renamed temporary copy that keeps what the
// file was, or written in place where it cannot be replaced. Built on the
// `FileSystem` interface alone.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace kez {

/// The bytes of a file on their way to it: gathered in a buffer of bounded
/// size and written out whenever it fills, so a file of any size costs no
/// more memory than the buffer.
class FileSink {
 public:
  /// A sink that writes to `file`, which must outlive it.
  explicit FileSink(WriteFile& file);
  ~FileSink();
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  /// Adds `text` to the file. False once any write has failed; what follows
  /// is then dropped.
  bool put(std::string_view text);
  /// Writes out what the buffer holds; the status of the first failed write
  /// when any has failed.
  Status flush();
  /// The number of bytes handed to the file so far.
  std::size_t written() const { return written_; }

 private:
  /// Writes all of `data` to the file.
  bool write_out(std::string_view data);

  static constexpr std::size_t kCapacity = 64 * 1024;
  WriteFile& file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::size_t written_ = 0;
  Status status_;
};

/// Puts the whole content of a file into a sink.
using FileContent = std::function<void(FileSink&)>;

/// Writes the file `path` on `fs` with what `content` puts into a sink,
/// called once.
///
/// An existing regular file, or the regular file that a symbolic link names
/// (the link stays), must be one the caller may open for writing; if not,
/// nothing is written and the write fails as that open did. It is replaced
/// atomically: a temporary file in its directory gets its owner and group
/// (where the owner cannot be kept, at least the group), then its permission
/// bits, less set-user-ID where the owner was not kept and set-group-ID where
/// the group was not; it is written, flushed to the disk and renamed over the
/// file, so a failure leaves the file as it was and removes the temporary
/// one (see `TempFile`, also for the signals that come meanwhile). A file
/// with more than one hard link, and one whose directory refuses the
/// temporary file (no permission), is written in place instead, as
/// `write_in_place` writes it. A missing file is created the same way as a
/// replacement, with the creation mode. Anything else (a device, a FIFO, a
/// link that names no file) is opened for writing, created or emptied, and
/// written.
///
/// Memory running out (std::bad_alloc) is passed on to the caller, with the
/// temporary file removed.
Status replace_file(FileSystem& fs, const std::string& path, const FileContent& content);

/// Writes `content` into the file `path` on `fs` over its old bytes, from
/// the start, creating it when missing; a regular file is then cut to the
/// new length and flushed to the disk. The file keeps its name, its other
/// names and everything else it was; a failure can leave it half written.
Status write_in_place(FileSystem& fs, const std::string& path,
                      const FileContent& content);

}  // namespace kez
