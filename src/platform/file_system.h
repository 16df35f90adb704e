// The seam between kez and the system it runs on: the few things kez asks of
// a file system, as an interface. The core reaches files only through it;
// `posix_file_system()` is the real one, and tests put other ones in its
// place (one that fails chosen steps, one that keeps its files in memory).
//
// Every step reports how it went as a `Status` value (platform/status.h);
// none throws for a failure of the system. A handle (an open file, a temporary file, a
// lock) is an object that gives back what it holds when it goes. What is built on these
// steps (replacing a whole file atomically, writing one in place) is in
// platform/file_write.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace kez {

/// What kind of file a name stands for.
enum class FileType { regular, directory, symlink, other };

/// Which file a name or an open file is: two with equal ids are one file.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

/// What the file system knows of a file.
struct FileInfo {
  FileId id;
  FileType type = FileType::other;
  std::uint64_t links = 0;  ///< the number of names (hard links) it has
  std::uint32_t owner = 0;  ///< user id
  std::uint32_t group = 0;  ///< group id
  std::uint32_t mode = 0;   ///< permission bits, set-id and sticky bits included
  /// True for a regular file (not a directory, link, device or FIFO).
  bool regular() const { return type == FileType::regular; }
};

/// True when `a` and `b` are one regular file: the same device and inode, so
/// that two names linked to one file count. Devices, pipes and terminals
/// never are.
inline bool same_regular_file(const FileInfo& a, const FileInfo& b) {
  return a.regular() && b.regular() && a.id == b.id;
}

/// A file open for reading, closed when the object goes.
class ReadFile {
 public:
  virtual ~ReadFile() = default;

  /// Reads up to `buffer.size()` bytes of what follows into `buffer` and
  /// stores their number in `got`: 0 at the end of the file. A read that a
  /// signal interrupts is tried again.
  virtual Status read(std::span<char> buffer, std::size_t& got) = 0;
  /// What the open file is.
  virtual Status info(FileInfo& info) = 0;
  /// How many bytes of a regular file are left to read, into `bytes`: from
  /// where the next read begins to the file's end (0 at or past the end).
  /// Fails for a file without an offset, such as a pipe.
  virtual Status remaining(std::uint64_t& bytes) = 0;
};

/// A file open for writing, from its start, closed when the object goes
/// (errors of that close are lost: call `close` to see them).
class WriteFile {
 public:
  virtual ~WriteFile() = default;

  /// Writes all of `data` where the last write ended, going on after short
  /// writes and interrupted ones.
  virtual Status write(std::string_view data) = 0;
  /// Makes the next write go to the byte at `offset` from the start.
  virtual Status seek(std::uint64_t offset) = 0;
  /// Reads the whole regular file, from its start, into `bytes`; the place
  /// of the next write stays. Fails (EBADF) for a file not opened by
  /// `FileSystem::open_update`.
  virtual Status read_all(std::string& bytes) = 0;
  /// Has the disk set aside room for the first `size` bytes of the regular
  /// file, so that writes within them cannot fail for want of space: a file
  /// shorter than that is lengthened with zero bytes; its bytes stay. Where
  /// the file system sets nothing aside (EOPNOTSUPP), the zero bytes are
  /// written out instead, which takes up the room as well. A failure (ENOSPC,
  /// EFBIG) can leave the file lengthened; its old bytes stay.
  virtual Status reserve(std::uint64_t size) = 0;
  /// Waits until what was written is on the disk.
  virtual Status sync() = 0;
  /// Cuts a regular file to its first `size` bytes.
  virtual Status truncate(std::uint64_t size) = 0;
  /// Empties the file when it is a regular one; any other (a device, a FIFO)
  /// is left as it is, successfully.
  virtual Status empty() = 0;
  /// What the open file is.
  virtual Status info(FileInfo& info) = 0;
  /// Gives the file the user `owner` and the group `group`.
  virtual Status set_owner(std::uint32_t owner, std::uint32_t group) = 0;
  /// Gives the file the group `group`, keeping its user.
  virtual Status set_group(std::uint32_t group) = 0;
  /// Gives the file the permission bits `mode` (set-id and sticky included).
  virtual Status set_mode(std::uint32_t mode) = 0;
  /// Closes the file; no other call may follow.
  virtual Status close() = 0;
};

/// A new file with a name of its own beside the file it is to replace.
/// Unless `commit` renamed it, it is removed when the object goes. While one
/// of `posix_file_system()` exists, SIGINT, SIGTERM and SIGHUP (those the
/// process does not ignore) remove it and then end the process as the
/// signal would have; each signal's previous handling comes back when the
/// object goes. SIGXFSZ is ignored meanwhile, so that a write past the
/// file-size limit fails (EFBIG) and leaves no temporary file behind.
class TempFile : public WriteFile {
 public:
  /// Renames the closed file over `target`, in one step: whoever opens
  /// `target` finds the old file or this one, never a mix. When the rename
  /// fails the file is removed. No signal can come between the rename (or
  /// the removal) and the end of its watch.
  virtual Status commit(const std::string& target) = 0;
};

/// A claim held on a directory, given up when the object goes (or when the
/// process ends, however it ends).
class DirectoryLock {
 public:
  virtual ~DirectoryLock() = default;
};

/// SIGINT, SIGTERM and SIGHUP held back for as long as the object lives, and
/// SIGXFSZ ignored (a write past the file-size limit then fails with EFBIG
/// instead of ending the process). When it goes, a held signal does what it
/// would have done on arrival: most often, it ends the process.
class SignalHold {
 public:
  virtual ~SignalHold() = default;
};

/// One name in a directory.
struct DirectoryEntry {
  std::string name;
  /// True when the name stands for a directory, or for a symbolic link to one.
  bool directory = false;
};

/// Whether a name that is a symbolic link stands for the link itself or for
/// the file it names.
enum class Links { follow, keep };

/// Whether opening a missing file for writing creates it.
enum class Create { if_missing, never };

/// The file system, as kez uses it. Names are passed on to the system as
/// they stand (a relative one is taken from the current directory); a name
/// must not hold a NUL byte.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// Opens the file `path` for reading, into `file`.
  virtual Status open_read(const std::string& path, std::unique_ptr<ReadFile>& file) = 0;

  /// Opens the file `path` for writing without truncating it, into `file`:
  /// writes go over its bytes from the start. A missing file is created
  /// (with the creation mode) when `create` says so, and the open fails
  /// otherwise.
  virtual Status open_write(const std::string& path, std::unique_ptr<WriteFile>& file,
                            Create create = Create::if_missing) = 0;

  /// Opens the existing file `path` for reading and writing, without
  /// truncating it, into `file`: one that `WriteFile::read_all` can read
  /// back. A symbolic link as the last part of the name is not followed
  /// (ELOOP).
  virtual Status open_update(const std::string& path,
                             std::unique_ptr<WriteFile>& file) = 0;

  /// Creates an empty temporary file in the directory `dir` (empty for the
  /// current one, else ending in "/"), readable and writable by its owner
  /// only, into `file`.
  virtual Status create_temp(const std::string& dir, std::unique_ptr<TempFile>& file) = 0;

  /// What the file `path` is; with `Links::keep` a symbolic link is
  /// described itself rather than the file it names. Fails (ENOENT) for a
  /// missing file.
  virtual Status identify(const std::string& path, FileInfo& info,
                          Links links = Links::follow) = 0;

  /// The name of the file `path` once every symbolic link in it is followed
  /// and every "." and ".." taken away, from the root, in `real`.
  virtual Status real_path(const std::string& path, std::string& real) = 0;

  /// What the symbolic link `path` holds: the name it stands for, as it was
  /// made. Fails (EINVAL) for a file that is no symbolic link.
  virtual Status read_link(const std::string& path, std::string& target) = 0;

  /// The names in the directory `dir` ("" for the current one), "." and ".."
  /// left out, into `entries`, in no particular order.
  virtual Status list_directory(const std::string& dir,
                                std::vector<DirectoryEntry>& entries) = 0;

  /// The permission bits a file created now gets (0666 less the umask).
  virtual std::uint32_t creation_mode() = 0;

  /// The user id that the process's file accesses are checked as.
  virtual std::uint32_t user() = 0;

  /// Holds the signals back as `SignalHold` says, until the object goes.
  virtual std::unique_ptr<SignalHold> hold_signals() = 0;

  /// Takes the advisory lock on the directory `dir`, without waiting, into
  /// `lock`. Fails with EWOULDBLOCK when another holder has it, and with
  /// some other error when the directory cannot be locked at all (EACCES
  /// for one that the user may not read, ENOLCK where the file system has
  /// no locks).
  virtual Status lock(const std::string& dir, std::unique_ptr<DirectoryLock>& lock) = 0;

  /// Takes the exclusive advisory lock on the regular file `path` (a
  /// symbolic link followed), waiting while another holder has it, into
  /// `lock`, and what the locked file is into `locked`. A file replaced by
  /// a rename while the lock was awaited is no longer the one the name
  /// gives: compare `locked` with what `identify` says of the name.
  virtual Status lock_file(const std::string& path, std::unique_ptr<DirectoryLock>& lock,
                           FileInfo& locked) = 0;
};

/// Reads the whole file `path` on `fs` into `bytes` (room made at once for
/// a regular file's size); the status of a failed open or read, `bytes`
/// then holding what was read. Throws std::bad_alloc when memory runs out.
Status read_whole_file(FileSystem& fs, const std::string& path, std::string& bytes);

/// The file system of the machine, through the POSIX calls. It lives for as
/// long as the program runs. One of its temporary files may exist at a time
/// (the signal handlers that remove it know one name).
FileSystem& posix_file_system();

/// What the open descriptor `fd` of this process is, into `info`: how the
/// standard streams, which no name opens, are told apart from named files.
Status identify_descriptor(int fd, FileInfo& info);

/// The process's standard input as a file open for reading, and its
/// standard output and error as files open for writing (at their current
/// offsets). The descriptors stay open when the objects go.
std::unique_ptr<ReadFile> standard_input_file();
std::unique_ptr<WriteFile> standard_output_file();
std::unique_ptr<WriteFile> standard_error_file();

/// Gives each closed standard descriptor a stand-in, so that no file opened
/// later takes its number: /dev/null opened so that it fails as the closed
/// descriptor did. Every read of standard input fails (EBADF), and so does
/// every write to standard output; what goes to standard error is dropped.
/// Returns false when standard output was closed.
bool fill_standard_descriptors();

/// The file of the program this process runs, by its full name; empty when
/// the system does not tell.
std::string running_program_path();

}  // namespace kez
