/*
 * Keeps a tree of files and directories in memory behind the `FileSystem` interface. Every path
 * goes through `normal` first, and the result is the key into the tables of files, directories and
 * held locks. A file is a shared node with its bytes and its info; handles hold the node rather
 * than the name, so they go on working when the name is removed or given to another node. Writes
 * change the node at once, so other handles of the same node see them. Temporary files and locks
 * refer back to the file system and must be destroyed before it.
 */
#include "doubles/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kez {

// Reads the live node, not a snapshot: bytes written after the opening are seen, while a commit
// over the same name leaves this reader on the old node.
class MemoryFileSystem::Reader final : public ReadFile {
 public:
  explicit Reader(std::shared_ptr<Node> node) : node_(std::move(node)) {}

  Status read(std::span<char> buffer, std::size_t& got) override {
    const std::string& bytes = node_->bytes;
    got = pos_ < bytes.size() ? std::min(buffer.size(), bytes.size() - pos_) : 0;
    std::memcpy(buffer.data(), bytes.data() + pos_, got);
    pos_ += got;
    return {};
  }
  Status info(FileInfo& info) override {
    info = node_->info;
    return {};
  }
  Status remaining(std::uint64_t& bytes) override {
    const std::size_t size = node_->bytes.size();
    // The file may have been cut below the position since the last read; without the test the
    // unsigned subtraction would wrap round to a huge count.
    bytes = pos_ < size ? size - pos_ : 0;
    return {};
  }

 private:
  std::shared_ptr<Node> node_;
  std::size_t pos_ = 0;
};

class MemoryFileSystem::Writer : public WriteFile {
 public:
  /// Writes `node`; `read_all` reads it when `readable`.
  explicit Writer(std::shared_ptr<Node> node, bool readable = false)
      : node_(std::move(node)), readable_(readable) {}

  Status write(std::string_view data) override {
    std::string& bytes = node_->bytes;
    // Grown first because `replace` throws when the position lies past the end. Writing "XYZ" at 4
    // into "abcdef" grows it to 7 bytes and gives "abcdXYZ". After a seek past the end, the gap is
    // filled with zero bytes.
    if (bytes.size() < pos_ + data.size()) bytes.resize(pos_ + data.size());
    bytes.replace(pos_, data.size(), data);
    pos_ += data.size();
    return {};
  }
  Status seek(std::uint64_t offset) override {
    // Any offset is taken, and the file does not grow until something is written there.
    pos_ = static_cast<std::size_t>(offset);
    return {};
  }
  Status read_all(std::string& bytes) override {
    // `open_update` asks for a readable writer; `open_write` and temporary files do not, and get
    // EBADF here. The position plays no part in what is read and is not moved.
    if (!readable_) return Status::error(EBADF);
    bytes = node_->bytes;
    return {};
  }
  Status reserve(std::uint64_t size) override {
    // Makes the file itself longer, with zero bytes, and never shorter. A caller that reserves 100
    // bytes and writes 60 has a file of 100 until it truncates it.
    if (node_->bytes.size() < size) node_->bytes.resize(static_cast<std::size_t>(size));
    return {};
  }
  Status sync() override { return {}; }
  Status truncate(std::uint64_t size) override {
    // May grow the file as well as cut it. The position stays where it was, so after `empty` a
    // caller must seek to 0 before writing, or the new bytes come after a run of zeros.
    node_->bytes.resize(static_cast<std::size_t>(size));
    return {};
  }
  Status empty() override { return truncate(0); }
  Status info(FileInfo& info) override {
    info = node_->info;
    return {};
  }
  Status set_owner(std::uint32_t owner, std::uint32_t group) override {
    node_->info.owner = owner;
    node_->info.group = group;
    return {};
  }
  Status set_group(std::uint32_t group) override {
    node_->info.group = group;
    return {};
  }
  Status set_mode(std::uint32_t mode) override {
    // Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file type
    // bits: 0100644 becomes 0644.
    node_->info.mode = mode & 07777;
    return {};
  }
  Status close() override { return {}; }

 protected:
  std::shared_ptr<Node> node_;
  std::size_t pos_ = 0;
  bool readable_;
};

// A file that is listed under its temporary name from the start and passes its steps on to a
// `Writer` of the same node. `commit` moves the node to the target name; without a commit the
// destructor removes the entry.
class MemoryFileSystem::Temp final : public TempFile {
 public:
  Temp(MemoryFileSystem& fs, std::string name, std::shared_ptr<Node> node)
      : fs_(fs), name_(std::move(name)), file_(std::move(node)) {}
  ~Temp() override {
    if (!committed_) fs_.files_.erase(name_);
  }
  Temp(const Temp&) = delete;
  Temp& operator=(const Temp&) = delete;

  Status write(std::string_view data) override { return file_.write(data); }
  Status seek(std::uint64_t offset) override { return file_.seek(offset); }
  Status read_all(std::string& bytes) override { return file_.read_all(bytes); }
  Status reserve(std::uint64_t size) override { return file_.reserve(size); }
  Status sync() override { return file_.sync(); }
  Status truncate(std::uint64_t size) override { return file_.truncate(size); }
  Status empty() override { return file_.empty(); }
  Status info(FileInfo& info) override { return file_.info(info); }
  Status set_owner(std::uint32_t owner, std::uint32_t group) override {
    return file_.set_owner(owner, group);
  }
  Status set_group(std::uint32_t group) override { return file_.set_group(group); }
  Status set_mode(std::uint32_t mode) override { return file_.set_mode(mode); }
  Status close() override { return file_.close(); }

  // Needs the target's directory to exist. If it does not, the temporary file is removed at once;
  // if the target is itself a directory, the file stays until the handle is destroyed.
  Status commit(const std::string& target) override {
    const std::string name = normal(target);
    if (!fs_.directories_.contains(parent_of(name))) {
      fs_.files_.erase(name_);
      // Means that the temporary name is already gone, not that the commit succeeded; it keeps the
      // destructor from erasing the name again.
      committed_ = true;
      return Status::error(ENOENT);
    }
    if (fs_.directories_.contains(name)) return Status::error(EISDIR);
    // The target now names the temporary file's node, with its inode, mode and owner. The node it
    // named before lives on for as long as a handle holds it.
    fs_.files_[name] = fs_.files_[name_];
    fs_.files_.erase(name_);
    committed_ = true;
    return {};
  }

 private:
  MemoryFileSystem& fs_;
  std::string name_;
  Writer file_;
  bool committed_ = false;
};

// The lock is the entry in `locked_`, put there before this object is made; destroying the object
// releases it.
class MemoryFileSystem::Lock final : public DirectoryLock {
 public:
  Lock(MemoryFileSystem& fs, std::string dir) : fs_(fs), dir_(std::move(dir)) {}
  ~Lock() override { fs_.locked_.erase(dir_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  MemoryFileSystem& fs_;
  std::string dir_;
};

MemoryFileSystem::MemoryFileSystem() {
  // The root is there from the start, as `put` and `open_write` need an existing parent and
  // `make_directory` ends its recursion at it.
  directories_["/"].inode = next_inode_++;
}

MemoryFileSystem::~MemoryFileSystem() = default;

// Gives a path its one absolute form, by text alone: "/a//b/./../c/" becomes "/a/c". A relative
// path is taken from the root, ".." at the root stays there, and an empty path gives "/".
std::string MemoryFileSystem::normal(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string name;
  for (std::string_view part : parts) name.append("/").append(part);
  return name.empty() ? "/" : name;
}

// Expects a name from `normal`, which has at least one slash. "/a/b" gives "/a", while "/a" and
// "/" both give "/".
std::string MemoryFileSystem::parent_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == 0 ? "/" : name.substr(0, slash);
}

// Makes the node but does not enter it in `files_`; the caller does. Files and directories draw on
// the same inode counter, so no two ids are equal.
std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::new_node(std::uint32_t mode) {
  auto node = std::make_shared<Node>();
  node->info.id = {1, next_inode_++};
  node->info.type = FileType::regular;
  node->info.links = 1;
  node->info.mode = mode;
  return node;
}

bool MemoryFileSystem::put(std::string_view path, std::string_view content) {
  const std::string name = normal(path);
  if (!directories_.contains(parent_of(name)) || directories_.contains(name))
    return false;
  auto& node = files_[name];
  // An entry just made by the lookup holds a null pointer. A file that exists keeps its node, and
  // with it its inode, mode, owner and open handles; only the bytes change.
  if (!node) node = new_node(creation_mode_);
  node->bytes = content;
  return true;
}

std::optional<std::string> MemoryFileSystem::get(std::string_view path) const {
  const auto it = files_.find(normal(path));
  if (it == files_.end()) return std::nullopt;
  return it->second->bytes;
}

void MemoryFileSystem::make_directory(std::string_view path) {
  const std::string name = normal(path);
  // Makes the parents first. A name already taken by a file is left as that file.
  if (name != "/") make_directory(parent_of(name));
  if (!directories_.contains(name) && !files_.contains(name))
    directories_[name].inode = next_inode_++;
}

void MemoryFileSystem::set_directory(std::string_view path, std::uint32_t mode,
                                     std::uint32_t owner) {
  make_directory(path);
  const auto dir = directories_.find(normal(path));
  // Happens when a file has the name, so that no directory was made; nothing is changed then.
  if (dir == directories_.end()) return;
  dir->second.mode = mode & 07777;
  dir->second.owner = owner;
}

std::vector<std::string> MemoryFileSystem::files() const {
  std::vector<std::string> names;
  for (const auto& [name, node] : files_) names.push_back(name);
  return names;
}

// Finds the node of a file that must exist. `node` is set on success alone.
Status MemoryFileSystem::existing(const std::string& path, std::shared_ptr<Node>& node) {
  const std::string name = normal(path);
  if (directories_.contains(name)) return Status::error(EISDIR);
  const auto it = files_.find(name);
  if (it == files_.end()) return Status::error(ENOENT);
  node = it->second;
  return {};
}

Status MemoryFileSystem::list_directory(const std::string& dir,
                                        std::vector<DirectoryEntry>& entries) {
  const std::string name = normal(dir);
  if (!directories_.contains(name))
    return Status::error(files_.contains(name) ? ENOTDIR : ENOENT);
  entries.clear();
  const auto add = [&](const std::string& path, bool directory) {
    // Takes direct children only: listing "/a" gives "b" for "/a/b" and nothing for "/a/b/c". The
    // root needs its own test because `parent_of` makes it its own parent.
    if (path != "/" && parent_of(path) == name)
      entries.push_back({path.substr(path.rfind('/') + 1), directory});
  };
  for (const auto& [path, node] : files_) add(path, false);
  for (const auto& [path, directory] : directories_) add(path, true);
  return {};
}

Status MemoryFileSystem::open_read(const std::string& path,
                                   std::unique_ptr<ReadFile>& file) {
  std::shared_ptr<Node> node;
  if (Status s = existing(path, node); !s.ok()) return s;
  file = std::make_unique<Reader>(std::move(node));
  return {};
}

Status MemoryFileSystem::open_write(const std::string& path,
                                    std::unique_ptr<WriteFile>& file, Create create) {
  const std::string name = normal(path);
  if (directories_.contains(name)) return Status::error(EISDIR);
  auto it = files_.find(name);
  if (it == files_.end()) {
    // A missing file is created in an existing directory unless the caller forbids it.
    if (create == Create::never || !directories_.contains(parent_of(name)))
      return Status::error(ENOENT);
    it = files_.emplace(name, new_node(creation_mode_)).first;
  }
  // Existing content is not cut, and writing starts at 0: "xy" written over "abcdef" leaves
  // "xycdef" until the caller truncates.
  file = std::make_unique<Writer>(it->second);
  return {};
}

Status MemoryFileSystem::open_update(const std::string& path,
                                     std::unique_ptr<WriteFile>& file) {
  std::shared_ptr<Node> node;
  if (Status s = existing(path, node); !s.ok()) return s;
  file = std::make_unique<Writer>(std::move(node), true);
  return {};
}

Status MemoryFileSystem::create_temp(const std::string& dir,
                                     std::unique_ptr<TempFile>& file) {
  const std::string where = normal(dir);
  if (!directories_.contains(where)) return Status::error(ENOENT);
  auto node = new_node(0600);
  std::string name =
      (where == "/" ? "" : where) + "/.kez-" + std::to_string(node->info.id.inode);
  // Entered before the moves in the next line, which leave `name` and `node` empty.
  files_[name] = node;
  file = std::make_unique<Temp>(*this, std::move(name), std::move(node));
  return {};
}

// The `Links` argument has no name since there are no links here to follow or not.
Status MemoryFileSystem::identify(const std::string& path, FileInfo& info, Links) {
  const std::string name = normal(path);
  if (const auto dir = directories_.find(name); dir != directories_.end()) {
    // Clears what the caller's struct held before, so the fields not set below have their
    // defaults.
    info = {};
    info.id = {1, dir->second.inode};
    info.type = FileType::directory;
    info.links = 1;
    info.mode = dir->second.mode;
    info.owner = dir->second.owner;
    return {};
  }
  const auto it = files_.find(name);
  if (it == files_.end()) return Status::error(ENOENT);
  info = it->second->info;
  return {};
}

Status MemoryFileSystem::real_path(const std::string& path, std::string& real) {
  const std::string name = normal(path);
  if (!directories_.contains(name) && !files_.contains(name))
    return Status::error(ENOENT);
  // With no links in the tree, the normalised name is already the real one.
  real = name;
  return {};
}

Status MemoryFileSystem::read_link(const std::string& path, std::string&) {
  const std::string name = normal(path);
  if (!directories_.contains(name) && !files_.contains(name))
    return Status::error(ENOENT);
  // The error POSIX `readlink` gives for a path that is not a symbolic link.
  return Status::error(EINVAL);
}

std::unique_ptr<SignalHold> MemoryFileSystem::hold_signals() {
  return std::make_unique<SignalHold>();
}

Status MemoryFileSystem::lock_file(const std::string& path,
                                   std::unique_ptr<DirectoryLock>& lock,
                                   FileInfo& locked) {
  std::shared_ptr<Node> node;
  if (const Status s = existing(path, node); !s.ok()) return s;
  // Filled in before the lock is tried, so `locked` is set even when the call then fails with
  // EDEADLK.
  if (const Status s = identify(path, locked); !s.ok()) return s;
  // Directory locks use the bare name, which starts with a slash, so the prefix keeps the two
  // kinds apart in one set.
  std::string name = "file:" + normal(path);
  if (!locked_.insert(name).second) return Status::error(EDEADLK);
  lock = std::make_unique<Lock>(*this, std::move(name));
  return {};
}

Status MemoryFileSystem::lock(const std::string& dir,
                              std::unique_ptr<DirectoryLock>& lock) {
  std::string name = normal(dir);
  if (!directories_.contains(name)) return Status::error(ENOENT);
  // `insert` reports false when the name is already held. Locks are not counted: a second one on
  // the same directory fails until the first is destroyed, and "/a/" and "/a" are the same lock.
  if (!locked_.insert(name).second) return Status::error(EWOULDBLOCK);
  lock = std::make_unique<Lock>(*this, std::move(name));
  return {};
}

}  // namespace kez
