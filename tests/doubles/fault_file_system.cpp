/*
 * Wraps the handles a base file system opens, so that chosen steps fail or a signal arrives at an
 * exact byte. An opening call first checks its own fault, then opens the base file, then puts it
 * in a faulty handle that refers to the file system's `faults_`. From there each step either
 * returns its error number or goes on to the base handle. Bytes are counted per handle, so a file
 * opened twice starts again from 0. Calls that have no fault go straight to the base.
 */
#include "doubles/fault_file_system.h"

#include <algorithm>
#include <csignal>
#include <utility>

namespace kez {
namespace {

/// An open file of the base file system, `Handle` a `WriteFile` or a
/// `TempFile`, with the faults of its writing steps.
template <class Handle>
class FaultyFile : public Handle {
 public:
  FaultyFile(std::unique_ptr<Handle> base, const FileFaults& faults)
      : base_(std::move(base)), faults_(faults) {}

  // Cuts the data into pieces that end at the signal mark and at the failure limit, so each fault
  // falls on its exact byte. With a signal after 4 bytes and a failure after 6, a write of 10
  // passes on 4, raises the signal, passes on 2 and returns ENOSPC. Empty data triggers nothing,
  // and a write that ends right at the limit succeeds.
  Status write(std::string_view data) override {
    while (!data.empty()) {
      std::size_t n_try = data.size();
      if (faults_.signal != 0 && !signalled_) {
        // Equality is enough, as the branch below never lets a piece step over the mark. A mark of
        // 0 raises the signal before the first byte.
        if (written_ == faults_.signal_after_bytes) {
          // Set before raising, so that the signal comes once for this handle even if `written_`
          // stays at the mark.
          signalled_ = true;
          std::raise(faults_.signal);
        } else if (written_ < faults_.signal_after_bytes) {
          n_try = std::min(n_try, faults_.signal_after_bytes - written_);
        }
      }
      if (!failed_) {
        // `failed_` lifts the limit after the one failure; without it no later write could restore
        // the old bytes.
        if (written_ >= faults_.fail_after_bytes) {
          failed_ = true;
          return Status::error(ENOSPC);
        }
        n_try = std::min(n_try, faults_.fail_after_bytes - written_);
      }
      if (Status s = base_->write(data.substr(0, n_try)); !s.ok()) return s;
      data.remove_prefix(n_try);
      written_ += n_try;
    }
    return {};
  }
  // Moving the position leaves `written_` as it is: the limits count bytes written in total, not
  // offsets in the file.
  Status seek(std::uint64_t offset) override { return base_->seek(offset); }
  Status read_all(std::string& bytes) override {
    return faults_.fail_read ? Status::error(EIO) : base_->read_all(bytes);
  }
  Status reserve(std::uint64_t size) override {
    return faults_.fail_reserve ? Status::error(ENOSPC) : base_->reserve(size);
  }
  Status sync() override {
    return faults_.fail_sync ? Status::error(EIO) : base_->sync();
  }
  Status truncate(std::uint64_t size) override { return base_->truncate(size); }
  Status empty() override { return base_->empty(); }
  Status info(FileInfo& info) override { return base_->info(info); }
  Status set_owner(std::uint32_t owner, std::uint32_t group) override {
    return faults_.fail_owner ? Status::error(EPERM) : base_->set_owner(owner, group);
  }
  Status set_group(std::uint32_t group) override {
    return faults_.fail_group ? Status::error(EPERM) : base_->set_group(group);
  }
  Status set_mode(std::uint32_t mode) override {
    return faults_.fail_mode ? Status::error(EPERM) : base_->set_mode(mode);
  }
  Status close() override {
    // The base file is closed even when the step is to fail, so the fault leaves no open handle
    // behind; EIO then replaces whatever the base returned.
    const Status s = base_->close();
    return faults_.fail_close ? Status::error(EIO) : s;
  }

 protected:
  std::unique_ptr<Handle> base_;
  // A reference to the copy held by the `FaultFileSystem`, which is why that must outlive its
  // handles.
  const FileFaults& faults_;

 private:
  std::size_t written_ = 0;
  bool signalled_ = false;
  bool failed_ = false;
};

/// A temporary file of the base file system with the faults of its steps,
/// the rename included.
class FaultyTempFile final : public FaultyFile<TempFile> {
 public:
  using FaultyFile::FaultyFile;

  Status commit(const std::string& target) override {
    if (!faults_.fail_rename) return base_->commit(target);
    // No base is left after this, so the handle can only be destroyed.
    base_.reset();  // a temporary file that goes is removed
    return Status::error(EXDEV);
  }
};

/// A file of the base file system open for reading, with the faults of its
/// reads.
class FaultyReadFile final : public ReadFile {
 public:
  FaultyReadFile(std::unique_ptr<ReadFile> base, const FileFaults& faults)
      : base_(std::move(base)), faults_(faults) {}

  Status read(std::span<char> buffer, std::size_t& got) override {
    // Set first, so a failing read reports no bytes.
    got = 0;
    if (read_ >= faults_.fail_read_after_bytes) return Status::error(EIO);
    // The smallest of the three wins. With a buffer of 100, pieces of 8 and a failure after 20,
    // the reads ask for 8, 8 and 4 bytes, and the next returns EIO.
    const std::size_t n = std::min(
        {buffer.size(), faults_.read_piece, faults_.fail_read_after_bytes - read_});
    if (Status s = base_->read(buffer.first(n), got); !s.ok()) return s;
    // Counts what the base gave, which may be less than the n bytes asked for.
    read_ += got;
    return {};
  }
  Status info(FileInfo& info) override { return base_->info(info); }
  Status remaining(std::uint64_t& bytes) override { return base_->remaining(bytes); }

 private:
  std::unique_ptr<ReadFile> base_;
  const FileFaults& faults_;
  std::size_t read_ = 0;
};

}  // namespace

Status FaultFileSystem::open_read(const std::string& path,
                                  std::unique_ptr<ReadFile>& file) {
  std::unique_ptr<ReadFile> base;
  if (Status s = base_.open_read(path, base); !s.ok()) return s;
  file = std::make_unique<FaultyReadFile>(std::move(base), faults_);
  return {};
}

Status FaultFileSystem::open_write(const std::string& path,
                                   std::unique_ptr<WriteFile>& file, Create create) {
  // Checked before the base is called, so a failed creation leaves no file behind.
  if (faults_.fail_create) return Status::error(ENOSPC);
  std::unique_ptr<WriteFile> base;
  if (Status s = base_.open_write(path, base, create); !s.ok()) return s;
  file = std::make_unique<FaultyFile<WriteFile>>(std::move(base), faults_);
  return {};
}

Status FaultFileSystem::open_update(const std::string& path,
                                    std::unique_ptr<WriteFile>& file) {
  if (faults_.fail_create) return Status::error(ENOSPC);
  std::unique_ptr<WriteFile> base;
  if (Status s = base_.open_update(path, base); !s.ok()) return s;
  file = std::make_unique<FaultyFile<WriteFile>>(std::move(base), faults_);
  return {};
}

Status FaultFileSystem::create_temp(const std::string& dir,
                                    std::unique_ptr<TempFile>& file) {
  if (faults_.fail_create) return Status::error(ENOSPC);
  std::unique_ptr<TempFile> base;
  if (Status s = base_.create_temp(dir, base); !s.ok()) return s;
  file = std::make_unique<FaultyTempFile>(std::move(base), faults_);
  return {};
}

Status FaultFileSystem::identify(const std::string& path, FileInfo& info, Links links) {
  return base_.identify(path, info, links);
}

Status FaultFileSystem::list_directory(const std::string& dir,
                                       std::vector<DirectoryEntry>& entries) {
  return base_.list_directory(dir, entries);
}

Status FaultFileSystem::real_path(const std::string& path, std::string& real) {
  return base_.real_path(path, real);
}

Status FaultFileSystem::read_link(const std::string& path, std::string& target) {
  return base_.read_link(path, target);
}

std::uint32_t FaultFileSystem::creation_mode() {
  return base_.creation_mode();
}

std::uint32_t FaultFileSystem::user() {
  return base_.user();
}

// `write` raises a real signal of the process, so the base's own hold is the one that has to deal
// with it.
std::unique_ptr<SignalHold> FaultFileSystem::hold_signals() {
  return base_.hold_signals();
}

Status FaultFileSystem::lock_file(const std::string& path,
                                  std::unique_ptr<DirectoryLock>& lock,
                                  FileInfo& locked) {
  // 0 stands for no fault. With an error set the base takes no lock, and `lock` and `locked` stay
  // as they were.
  if (faults_.lock_error != 0) return Status::error(faults_.lock_error);
  return base_.lock_file(path, lock, locked);
}

Status FaultFileSystem::lock(const std::string& dir,
                             std::unique_ptr<DirectoryLock>& lock) {
  if (faults_.lock_error != 0) return Status::error(faults_.lock_error);
  return base_.lock(dir, lock);
}

}  // namespace kez
