#include "platform/file_write.h"

#include <cstring>
#include <utility>

namespace kez {
namespace {

/// Status of the first of `first` and `second` that failed.
Status first_failure(Status first, Status second) {
  return first.ok() ? second : first;
}

/// The directory part of `path`, with its "/"; empty for a bare name.
std::string directory_of(const std::string& path) {
  return path.substr(0, path.rfind('/') + 1);
}

/// How many symbolic links a name may lead through, as the system allows.
constexpr int kMaxLinks = 40;

/// Whose names a directory lets a write go through. In a directory that
/// everyone may add names to but only their owners remove (sticky and
/// writable by all, as /tmp is) another user may have planted a link or a
/// file for the writer to meet: there a symbolic link is followed, and a
/// file written, only when it belongs to the writer or to the directory's
/// owner.
struct DirectoryRules {
  bool shared = false;  ///< sticky, and anyone may add names
  std::uint32_t owner = 0;
  std::uint32_t user = 0;

  /// True when a name owned by `owner` may be followed or written.
  bool trusts(std::uint32_t name_owner) const {
    return !shared || name_owner == user || name_owner == owner;
  }
};

/// The rules of the directory that holds `path`, into `rules`.
Status rules_of(FileSystem& fs, const std::string& path, DirectoryRules& rules) {
  const std::string dir = directory_of(path);
  FileInfo info;
  if (Status s = fs.identify(dir.empty() ? "." : dir, info); !s.ok()) return s;
  rules.shared = (info.mode & 01002) == 01002;
  rules.owner = info.owner;
  rules.user = fs.user();
  return {};
}

/// A file that keeps nothing and counts the bytes written to it: how long
/// a content is, before it goes anywhere.
class CountingFile final : public WriteFile {
 public:
  std::uint64_t size() const { return size_; }

  Status write(std::string_view data) override {
    size_ += data.size();
    return {};
  }
  Status seek(std::uint64_t) override { return {}; }
  Status read_all(std::string&) override { return Status::error(EBADF); }
  Status reserve(std::uint64_t) override { return {}; }
  Status sync() override { return {}; }
  Status truncate(std::uint64_t) override { return {}; }
  Status empty() override { return {}; }
  Status info(FileInfo&) override { return Status::error(EBADF); }
  Status set_owner(std::uint32_t, std::uint32_t) override { return {}; }
  Status set_group(std::uint32_t) override { return {}; }
  Status set_mode(std::uint32_t) override { return {}; }
  Status close() override { return {}; }

 private:
  std::uint64_t size_ = 0;
};

/// The number of bytes `content` puts into a sink.
std::uint64_t length_of(const FileContent& content) {
  CountingFile counter;
  FileSink sink(counter);
  content(sink);
  (void)sink.flush();
  return counter.size();
}

/// Gives the open file `file`, which was `old`, its set-user-ID and
/// set-group-ID bits again where a write by `user` cleared them and `user`
/// may set them: when `user` owns the file (root has them never cleared).
Status keep_set_id_bits(WriteFile& file, const FileInfo& old, std::uint32_t user) {
  FileInfo now;
  if (Status s = file.info(now); !s.ok()) return s;
  if (now.mode == old.mode || old.owner != user) return {};
  return file.set_mode(old.mode & 07777);
}

/// Puts the bytes `before` back into `file` (which was `old`) as its whole
/// content, and flushes them to the disk.
Status put_back(WriteFile& file, const FileInfo& old, const std::string& before,
                std::uint32_t user) {
  Status s = file.seek(0);
  if (s.ok()) s = file.write(before);
  if (s.ok()) s = file.truncate(before.size());
  if (s.ok()) s = keep_set_id_bits(file, old, user);
  if (s.ok()) s = file.sync();
  return s;
}

/// Writes `content` over the open regular file `file` from its start, cuts
/// it to the new length, gives it its set-id bits again and flushes it.
Status overwrite(WriteFile& file, const FileInfo& old, std::uint32_t user,
                 const FileContent& content) {
  Status s = file.seek(0);
  if (!s.ok()) return s;
  FileSink sink(file);
  content(sink);
  s = sink.flush();
  if (s.ok()) s = file.truncate(sink.written());
  if (s.ok()) s = keep_set_id_bits(file, old, user);
  if (s.ok()) s = file.sync();
  return s;
}

/// Writes `content` over the regular file `path`, which was `old` when it
/// was looked at, keeping it whole: see `write_in_place`.
Status write_over(FileSystem& fs, const std::string& path, const FileInfo& old,
                  const FileContent& content) {
  std::unique_ptr<WriteFile> file;
  if (Status s = fs.open_update(path, file); !s.ok()) return s;
  FileInfo now;
  if (Status s = file->info(now); !s.ok()) return s;
  // The name went to another file meanwhile: not the one that was checked.
  if (!same_regular_file(now, old)) return Status::error(EAGAIN);
  const std::unique_ptr<SignalHold> held = fs.hold_signals();
  std::string before;
  if (Status s = file->read_all(before); !s.ok()) return s;
  const std::uint64_t length = length_of(content);
  const std::uint32_t user = fs.user();
  if (Status s = file->reserve(length); !s.ok()) {
    // The room may have been added in part: the file gets its length back,
    // and the set-id bits that setting room aside clears.
    if (length > before.size()) (void)file->truncate(before.size());
    (void)keep_set_id_bits(*file, now, user);
    return s;
  }
  Status s;
  try {
    s = overwrite(*file, now, user, content);
  } catch (...) {
    (void)put_back(*file, now, before, user);
    throw;
  }
  if (!s.ok()) (void)put_back(*file, now, before, user);
  const Status closed = file->close();
  if (s.ok() && !closed.ok()) {
    // The new bytes are in, but their file did not close cleanly: the old
    // ones go back, through a handle of their own.
    std::unique_ptr<WriteFile> again;
    FileInfo same;
    if (fs.open_update(path, again).ok() && again->info(same).ok() &&
        same_regular_file(same, now) && put_back(*again, now, before, user).ok())
      (void)again->close();
  }
  return first_failure(s, closed);
}

/// Fills the temporary file `temp` with `content` and renames it over the
/// file `path` (`old` what it was; null when there is none), giving it the
/// old file's owner, group and permission bits. Where the owner or the group
/// cannot be kept, or the rename is refused (EPERM: a sticky directory, the
/// file another user's), nothing is renamed and `in_place` is set: the file
/// is then to be written in place.
Status fill_and_rename(FileSystem& fs, TempFile& temp, const std::string& path,
                       const FileInfo* old, const FileContent& content, bool& in_place) {
  if (old) {
    if (!temp.set_owner(old->owner, old->group).ok()) (void)temp.set_group(old->group);
    FileInfo now;
    if (Status s = temp.info(now); !s.ok()) return s;
    if (now.owner != old->owner || now.group != old->group) {
      in_place = true;
      return {};
    }
  }
  FileSink sink(temp);
  content(sink);
  Status s = sink.flush();
  // The bits come after the last write, which would clear the set-id ones.
  if (s.ok()) s = temp.set_mode(old ? old->mode & 07777 : fs.creation_mode());
  if (s.ok()) s = temp.sync();
  s = first_failure(temp.close(), s);
  if (!s.ok()) return s;  // the temporary file goes with its object
  s = temp.commit(path);
  if (old && s.code() == EPERM) in_place = true;
  return in_place ? Status() : s;
}

/// Writes `content` into `path`, a file that is not a regular one (a device,
/// a FIFO, a link that names no file yet), emptying or creating it.
Status write_special(FileSystem& fs, const std::string& path,
                     const FileContent& content) {
  std::unique_ptr<WriteFile> file;
  if (Status s = fs.open_write(path, file); !s.ok()) return s;
  if (Status s = file->empty(); !s.ok()) return s;
  FileSink sink(*file);
  content(sink);
  const Status s = sink.flush();
  return first_failure(file->close(), s);
}

/// Writes the existing regular file `path`: not at all when it may not be
/// written, in place where it must be, and replaced everywhere else.
Status write_existing(FileSystem& fs, const std::string& path,
                      const FileContent& content) {
  DirectoryRules rules;
  if (Status s = rules_of(fs, path, rules); !s.ok()) return s;
  std::unique_ptr<WriteFile> file;
  if (Status s = fs.open_write(path, file, Create::never); !s.ok()) return s;
  FileInfo info;
  if (Status s = file->info(info); !s.ok()) return s;
  if (!rules.trusts(info.owner)) return Status::error(EACCES);
  // A replacement would part the file from its other names; in a shared
  // directory one of them may be a link planted there to a file elsewhere.
  if (info.links > 1) {
    return rules.shared ? Status::error(EPERM) : write_over(fs, path, info, content);
  }
  std::unique_ptr<TempFile> temp;
  if (Status s = fs.create_temp(directory_of(path), temp); !s.ok()) {
    // A directory that takes no new file still lets the file be written.
    if (s.code() == EACCES || s.code() == EPERM)
      return write_over(fs, path, info, content);
    return s;
  }
  (void)file->close();
  bool in_place = false;
  const Status s = fill_and_rename(fs, *temp, path, &info, content, in_place);
  temp.reset();
  return in_place ? write_over(fs, path, info, content) : s;
}

}  // namespace

FileSink::FileSink(WriteFile& file, std::size_t capacity)
    : file_(file),
      capacity_(capacity),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity)) {}

FileSink::~FileSink() = default;

bool FileSink::write_out(std::string_view data) {
  if (!status_.ok() || data.empty()) return status_.ok();
  status_ = file_.write(data);
  if (status_.ok()) written_ += data.size();
  return status_.ok();
}

bool FileSink::put(std::string_view text) {
  if (!status_.ok() || text.empty()) return status_.ok();
  if (text.size() > capacity_ - used_) {
    if (!flush().ok()) return false;
    // Too big for the buffer: straight to the file.
    if (text.size() >= capacity_) return write_out(text);
  }
  std::memcpy(buffer_.get() + used_, text.data(), text.size());
  used_ += text.size();
  return true;
}

Status FileSink::flush() {
  const std::string_view pending(buffer_.get(), used_);
  used_ = 0;
  write_out(pending);
  return status_;
}

Status replace_file(FileSystem& fs, const std::string& path, const FileContent& content) {
  // The links are followed here, one by one, so that each is checked where
  // it lies.
  std::string name = path;
  for (int links = 0;; ++links) {
    FileInfo info;
    if (!fs.identify(name, info, Links::keep).ok()) {
      if (links > 0) break;  // a link that names no file yet
      std::unique_ptr<TempFile> temp;
      if (Status s = fs.create_temp(directory_of(path), temp); !s.ok()) return s;
      bool in_place = false;
      return fill_and_rename(fs, *temp, path, nullptr, content, in_place);
    }
    if (info.regular()) return write_existing(fs, name, content);
    if (info.type == FileType::directory) break;  // not written: EISDIR
    // A link, or a FIFO or device that a write would open, as any file.
    DirectoryRules rules;
    if (Status s = rules_of(fs, name, rules); !s.ok()) return s;
    if (!rules.trusts(info.owner)) return Status::error(EACCES);
    if (info.type != FileType::symlink) break;
    if (links == kMaxLinks) return Status::error(ELOOP);
    std::string target;
    if (Status s = fs.read_link(name, target); !s.ok()) return s;
    if (!target.starts_with('/')) target.insert(0, directory_of(name));
    name = std::move(target);
  }
  return write_special(fs, path, content);
}

Status write_in_place(FileSystem& fs, const std::string& path,
                      const FileContent& content) {
  std::unique_ptr<WriteFile> file;
  if (Status s = fs.open_write(path, file); !s.ok()) return s;
  FileInfo info;
  if (Status s = file->info(info); !s.ok()) return s;
  if (info.regular()) {
    (void)file->close();
    return write_over(fs, path, info, content);
  }
  FileSink sink(*file);
  content(sink);
  const Status s = sink.flush();
  return first_failure(file->close(), s);
}

}  // namespace kez
