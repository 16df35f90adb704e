#include "platform/file_write.h"

#include <cstring>
#include <utility>

namespace kez {
namespace {

/// Status of the first of `first` and `second` that failed.
Status first_failure(Status first, Status second) {
  return first.ok() ? second : first;
}

/// Gives the temporary file `temp` the owner, group and permission bits of
/// the file `old` it replaces, as far as they can be kept: set-user-ID only
/// with the owner, set-group-ID only with the group. The bits come last,
/// since a change of owner clears those two.
Status keep_identity(WriteFile& temp, const FileInfo& old) {
  bool owner = temp.set_owner(old.owner, old.group).ok();
  bool group = owner || temp.set_group(old.group).ok();
  FileInfo now;
  if (Status s = temp.info(now); !s.ok()) return s;
  owner = owner || now.owner == old.owner;
  group = group || now.group == old.group;
  std::uint32_t mode = old.mode & 07777;
  if (!owner) mode &= ~std::uint32_t{04000};
  if (!group) mode &= ~std::uint32_t{02000};
  return temp.set_mode(mode);
}

/// Fills the temporary file `temp` with `content` and renames it over the
/// file `path` (`old` what it was; null when there is none).
Status fill_and_rename(FileSystem& fs, TempFile& temp, const std::string& path,
                       const FileInfo* old, const FileContent& content) {
  Status s = old ? keep_identity(temp, *old) : temp.set_mode(fs.creation_mode());
  if (s.ok()) {
    FileSink sink(temp);
    content(sink);
    s = sink.flush();
    if (s.ok()) s = temp.sync();
  }
  s = first_failure(temp.close(), s);
  if (!s.ok()) return s;  // the temporary file goes with its object
  return temp.commit(path);
}

/// Writes `content` over the regular file `file` from its start, cuts it to
/// the new length, and closes it.
Status overwrite(WriteFile& file, const FileContent& content) {
  FileSink sink(file);
  content(sink);
  Status s = sink.flush();
  if (s.ok()) s = file.truncate(sink.written());
  if (s.ok()) s = file.sync();
  return first_failure(file.close(), s);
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

/// The directory part of `path`, with its "/"; empty for a bare name.
std::string directory_of(const std::string& path) {
  return path.substr(0, path.rfind('/') + 1);
}

/// Writes the existing regular file `path`: not at all when it may not be
/// written, in place where it must be, and replaced everywhere else.
Status write_existing(FileSystem& fs, const std::string& path,
                      const FileContent& content) {
  std::unique_ptr<WriteFile> file;
  if (Status s = fs.open_write(path, file, Create::never); !s.ok()) return s;
  FileInfo info;
  if (Status s = file->info(info); !s.ok()) return s;
  // A replacement would part the file from its other names.
  if (info.links > 1) return overwrite(*file, content);
  std::unique_ptr<TempFile> temp;
  if (Status s = fs.create_temp(directory_of(path), temp); !s.ok()) {
    // A directory that takes no new file still lets the file be written.
    if (s.code() == EACCES || s.code() == EPERM) return overwrite(*file, content);
    return s;
  }
  (void)file->close();
  return fill_and_rename(fs, *temp, path, &info, content);
}

}  // namespace

FileSink::FileSink(WriteFile& file)
    : file_(file), buffer_(std::make_unique_for_overwrite<char[]>(kCapacity)) {}

FileSink::~FileSink() = default;

bool FileSink::write_out(std::string_view data) {
  if (!status_.ok() || data.empty()) return status_.ok();
  status_ = file_.write(data);
  if (status_.ok()) written_ += data.size();
  return status_.ok();
}

bool FileSink::put(std::string_view text) {
  if (!status_.ok() || text.empty()) return status_.ok();
  if (text.size() > kCapacity - used_) {
    if (!flush().ok()) return false;
    // Too big for the buffer: straight to the file.
    if (text.size() >= kCapacity) return write_out(text);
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
  FileInfo info;
  if (!fs.identify(path, info, Links::keep).ok()) {
    std::unique_ptr<TempFile> temp;
    if (Status s = fs.create_temp(directory_of(path), temp); !s.ok()) return s;
    return fill_and_rename(fs, *temp, path, nullptr, content);
  }
  if (info.regular()) return write_existing(fs, path, content);
  // The file a link names is written where it lies; the link stays.
  if (info.type == FileType::symlink) {
    FileInfo target;
    std::string real;
    if (fs.identify(path, target).ok() && target.regular() &&
        fs.real_path(path, real).ok())
      return write_existing(fs, real, content);
  }
  return write_special(fs, path, content);
}

Status write_in_place(FileSystem& fs, const std::string& path,
                      const FileContent& content) {
  std::unique_ptr<WriteFile> file;
  if (Status s = fs.open_write(path, file); !s.ok()) return s;
  FileInfo info;
  if (Status s = file->info(info); !s.ok()) return s;
  if (info.regular()) return overwrite(*file, content);
  FileSink sink(*file);
  content(sink);
  const Status s = sink.flush();
  return first_failure(file->close(), s);
}

}  // namespace kez
