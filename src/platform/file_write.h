// Writing a whole file so that a failure or a signal loses nothing: an
// existing file is replaced by a renamed temporary copy that keeps what the
// file was, or written in place, keeping its old bytes in memory until the
// new ones are safe, where it cannot be replaced. Built on the `FileSystem`
// interface alone.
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
  static constexpr std::size_t kDefaultCapacity = 64 * 1024;

  /// A sink that writes to `file`, which must outlive it, through a buffer
  /// of `capacity` bytes.
  explicit FileSink(WriteFile& file, std::size_t capacity = kDefaultCapacity);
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

  WriteFile& file_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::size_t written_ = 0;
  Status status_;
};

/// Puts the whole content of a file into a sink.
using FileContent = std::function<void(FileSink&)>;

/// Writes the file `path` on `fs` with what `content` puts into a sink,
/// called once for a replacement, and twice for a write in place (first to
/// learn the new length).
///
/// An existing regular file, or the regular file that a symbolic link names
/// (the link stays), must be one the caller may open for writing; if not,
/// nothing is written and the write fails as that open did. It is replaced
/// atomically: a temporary file in its directory gets its owner and group,
/// is written, then gets its permission bits (after the last write, which
/// would clear the set-id ones), is flushed to the disk and renamed over
/// the file, so a failure leaves the file as it was and removes the
/// temporary one (see `TempFile`, also for the signals that come
/// meanwhile). The file is written in place instead, as `write_in_place`
/// writes it, where a replacement would not be the same file: where it has
/// more than one hard link, where its owner or group cannot be given to the
/// temporary file (another user's file, a group's file written by a member),
/// where its directory refuses the temporary file (no permission), and
/// where the rename is refused (EPERM: a sticky directory, another user's
/// file). A missing file is created the same way as a replacement, with the
/// creation mode. Anything else (a device, a FIFO, a link that names no
/// file) is opened for writing, created or emptied, and written.
///
/// In a directory that is sticky and writable by all (as /tmp is), where
/// anyone may plant a name for another user to meet, the rules the kernel
/// can apply to links there are applied here, whatever the kernel's own
/// settings: a symbolic link is followed only when it belongs to the
/// caller (`FileSystem::user`) or to the directory's owner, and an existing
/// file (a FIFO or a device as well) is written only when it belongs to one
/// of them, both else failing with EACCES; a file there with more than one hard link is
/// not written (EPERM). Each link of a chain is checked in its own directory.
///
/// Memory running out (std::bad_alloc) is passed on to the caller, with the
/// temporary file removed, or the file written in place put back as it was.
Status replace_file(FileSystem& fs, const std::string& path, const FileContent& content);

/// Writes `content` into the file `path` on `fs` over its old bytes, from
/// the start, creating it when missing. The file keeps its name, its other
/// names, its owner and group and everything else it was.
///
/// A regular file is written so that nothing but SIGKILL, a crash or a
/// power loss can leave it part written: it must be one the caller may read
/// as well, and its old bytes are read into memory first; room for the new
/// length is set aside on the disk (`WriteFile::reserve`) before a byte is
/// written, so a full disk fails the write with the file as it was; SIGINT,
/// SIGTERM and SIGHUP are held back until the write is over, and then do
/// what they would have done (`FileSystem::hold_signals`); the file is cut
/// to the new length, gets the set-user-ID and set-group-ID bits that the
/// write cleared again where the caller owns it, and is flushed to the disk
/// before the write is done. A failure after the first byte puts the old
/// bytes and the old length back, so a failed write leaves the file as it
/// was. Anything else (a device, a FIFO) is written as it comes.
Status write_in_place(FileSystem& fs, const std::string& path,
                      const FileContent& content);

}  // namespace kez
