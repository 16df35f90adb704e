// A file system held in memory, for tests of the front ends and of anything
// else that takes a `FileSystem`: nothing touches the disk, and a test sees
// every file it left behind.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace kez {

/// Files and directories in memory, under one root. A name is taken apart
/// at its "/"s: empty parts and "." go, ".." takes the part before it away,
/// and a name that does not begin with "/" starts at the root as well (the
/// root is the current directory). So "kez.lng", "./kez.lng" and "/kez.lng"
/// are one file. The root directory always exists; others are made with
/// `make_directory`. There are no symbolic links and no devices; a file has
/// one name. Locks are held per directory, by one holder at a time. No
/// signal is held back, and files are checked for no user's permissions.
///
/// Not safe for use from more than one thread; the handles it gives must go
/// before it.
class MemoryFileSystem final : public FileSystem {
 public:
  /// An empty file system: the root directory alone.
  MemoryFileSystem();
  ~MemoryFileSystem() override;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  /// Creates or replaces the file `path` with the bytes `content` (its
  /// directory must exist, or nothing is done and false returned).
  bool put(std::string_view path, std::string_view content);
  /// The bytes of the file `path`; none when there is no such file.
  std::optional<std::string> get(std::string_view path) const;
  /// Makes the directory `path` and those above it.
  void make_directory(std::string_view path);
  /// The names of every file, from the root ("/kez.lng"), sorted.
  std::vector<std::string> files() const;
  /// The permission bits that files created from now on get (0644 at first).
  void set_creation_mode(std::uint32_t mode) { creation_mode_ = mode; }
  /// Gives the directory `path` (made when missing) the permission bits
  /// `mode` (0755 at first) and the owner `owner` (0 at first).
  void set_directory(std::string_view path, std::uint32_t mode, std::uint32_t owner);
  /// The user id that `user` reports (0 at first).
  void set_user(std::uint32_t user) { user_ = user; }

  // The calls of `FileSystem`, on the files in memory. Writes never fail
  // for want of room, and a temporary file ".kez-<number>" shows among the
  // files until it is renamed or goes.

  /// See `FileSystem::open_read`; a directory fails with EISDIR.
  Status open_read(const std::string& path, std::unique_ptr<ReadFile>& file) override;
  /// See `FileSystem::open_write`.
  Status open_write(const std::string& path, std::unique_ptr<WriteFile>& file,
                    Create create = Create::if_missing) override;
  /// See `FileSystem::open_update`.
  Status open_update(const std::string& path, std::unique_ptr<WriteFile>& file) override;
  /// See `FileSystem::create_temp`; no signal watches it.
  Status create_temp(const std::string& dir, std::unique_ptr<TempFile>& file) override;
  /// See `FileSystem::identify`; with no links, `links` changes nothing.
  Status identify(const std::string& path, FileInfo& info,
                  Links links = Links::follow) override;
  /// See `FileSystem::real_path`: the name from the root.
  Status real_path(const std::string& path, std::string& real) override;
  /// See `FileSystem::read_link`: there are no links (EINVAL).
  Status read_link(const std::string& path, std::string& target) override;
  /// See `FileSystem::list_directory`; a missing directory fails with
  /// ENOENT, a file with ENOTDIR.
  Status list_directory(const std::string& dir,
                        std::vector<DirectoryEntry>& entries) override;
  /// See `FileSystem::creation_mode` and `set_creation_mode`.
  std::uint32_t creation_mode() override { return creation_mode_; }
  /// See `set_user`.
  std::uint32_t user() override { return user_; }
  /// A hold that holds nothing.
  std::unique_ptr<SignalHold> hold_signals() override;
  /// See `FileSystem::lock`.
  Status lock(const std::string& dir, std::unique_ptr<DirectoryLock>& lock) override;
  /// See `FileSystem::lock_file`; a file already locked fails the call
  /// (EDEADLK), as nothing else could give it up.
  Status lock_file(const std::string& path, std::unique_ptr<DirectoryLock>& lock,
                   FileInfo& locked) override;

 private:
  /// A file's bytes and what it is; shared by its name and its open handles.
  struct Node {
    std::string bytes;
    FileInfo info;
  };
  class Reader;
  class Writer;
  class Temp;
  class Lock;

  /// `path` taken apart and put together again from the root.
  static std::string normal(std::string_view path);
  /// The directory part of the normal name `name` ("/" for the root's files).
  static std::string parent_of(const std::string& name);
  /// The existing file `path`, into `node`; fails for a directory (EISDIR)
  /// and a missing file (ENOENT).
  Status existing(const std::string& path, std::shared_ptr<Node>& node);
  /// A new file, not yet named, with the next inode number.
  std::shared_ptr<Node> new_node(std::uint32_t mode);

  std::map<std::string, std::shared_ptr<Node>> files_;
  /// What a directory is.
  struct Directory {
    std::uint64_t inode = 0;
    std::uint32_t mode = 0755;
    std::uint32_t owner = 0;
  };

  std::map<std::string, Directory> directories_;
  std::set<std::string> locked_;
  std::uint64_t next_inode_ = 1;
  std::uint32_t creation_mode_ = 0644;
  std::uint32_t user_ = 0;
};

}  // namespace kez
