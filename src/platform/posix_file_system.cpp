// The file system of the machine, through the POSIX calls.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace kez {
namespace {

/// The size standard input's pipe is widened to: the most an unprivileged
/// process may ask for by default.
constexpr int kWidePipe = 1 << 20;

/// What `st` says of a file.
FileInfo info_of(const struct stat& st) {
  FileInfo info;
  info.id = {static_cast<std::uint64_t>(st.st_dev),
             static_cast<std::uint64_t>(st.st_ino)};
  info.type = S_ISREG(st.st_mode)   ? FileType::regular
              : S_ISDIR(st.st_mode) ? FileType::directory
              : S_ISLNK(st.st_mode) ? FileType::symlink
                                    : FileType::other;
  info.links = static_cast<std::uint64_t>(st.st_nlink);
  info.owner = static_cast<std::uint32_t>(st.st_uid);
  info.group = static_cast<std::uint32_t>(st.st_gid);
  info.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  return info;
}

/// The status of a call that returns 0 when it succeeds.
Status status_of(int result) {
  return result == 0 ? Status() : Status::last_error();
}

/// What the open file `fd` is, into `info`.
Status describe(int fd, FileInfo& info) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return Status::last_error();
  info = info_of(st);
  return {};
}

/// Closes `fd` when it is open, keeping errno as it was.
void close_quietly(int fd) {
  if (fd < 0) return;
  const int error = errno;
  ::close(fd);
  errno = error;
}

class PosixReadFile final : public ReadFile {
 public:
  /// Reads `fd`, closing it in the end when `owns`.
  explicit PosixReadFile(int fd, bool owns = true) : fd_(fd), owns_(owns) {}
  ~PosixReadFile() override {
    if (owns_) close_quietly(fd_);
  }
  PosixReadFile(const PosixReadFile&) = delete;
  PosixReadFile& operator=(const PosixReadFile&) = delete;

  Status read(std::span<char> buffer, std::size_t& got) override {
    got = 0;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n >= 0) {
        got = static_cast<std::size_t>(n);
        return {};
      }
      if (errno != EINTR) return Status::last_error();
    }
  }
  Status info(FileInfo& info) override { return describe(fd_, info); }
  Status remaining(std::uint64_t& bytes) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::last_error();
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) return Status::last_error();
    bytes = at < st.st_size ? static_cast<std::uint64_t>(st.st_size - at) : 0;
    return {};
  }

 private:
  int fd_;
  bool owns_;
};

class PosixWriteFile final : public WriteFile {
 public:
  /// Writes `fd`, closing it in the end when `owns`.
  explicit PosixWriteFile(int fd, bool owns = true) : fd_(fd), owns_(owns) {}
  ~PosixWriteFile() override {
    if (owns_) close_quietly(fd_);
  }
  PosixWriteFile(const PosixWriteFile&) = delete;
  PosixWriteFile& operator=(const PosixWriteFile&) = delete;

  Status write(std::string_view data) override {
    while (!data.empty()) {
      const ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Status::last_error();
      if (n == 0) return Status::error(EIO);
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }
  Status seek(std::uint64_t offset) override {
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0 ? Status::last_error()
                                                                  : Status();
  }
  Status read_all(std::string& bytes) override {
    bytes.clear();
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::last_error();
    bytes.reserve(static_cast<std::size_t>(st.st_size));  // room for it at once
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n =
          ::pread(fd_, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Status::last_error();
      if (n == 0) return {};
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }
  Status reserve(std::uint64_t size) override {
    if (size == 0) return {};
    const int got = ::posix_fallocate(fd_, 0, static_cast<off_t>(size));
    if (got == 0) return {};
    return got == EOPNOTSUPP ? fill_with_zeros(size) : Status::error(got);
  }
  Status sync() override { return status_of(::fsync(fd_)); }
  Status truncate(std::uint64_t size) override {
    return status_of(::ftruncate(fd_, static_cast<off_t>(size)));
  }
  Status empty() override {
    FileInfo info;
    if (Status s = describe(fd_, info); !s.ok()) return s;
    return info.regular() ? truncate(0) : Status();
  }
  Status info(FileInfo& info) override { return describe(fd_, info); }
  Status set_owner(std::uint32_t owner, std::uint32_t group) override {
    return status_of(::fchown(fd_, static_cast<uid_t>(owner), static_cast<gid_t>(group)));
  }
  Status set_group(std::uint32_t group) override {
    return status_of(::fchown(fd_, static_cast<uid_t>(-1), static_cast<gid_t>(group)));
  }
  Status set_mode(std::uint32_t mode) override {
    return status_of(::fchmod(fd_, static_cast<mode_t>(mode)));
  }
  Status close() override {
    const int fd = fd_;
    fd_ = -1;
    return owns_ ? status_of(::close(fd)) : Status();
  }

 private:
  /// Lengthens the file to `size` bytes with zero bytes written out, where
  /// the file system cannot set room aside without them.
  Status fill_with_zeros(std::uint64_t size) {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::last_error();
    static constexpr char kZeros[1 << 16] = {};
    for (auto end = static_cast<std::uint64_t>(st.st_size); end < size;) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(size - end, sizeof kZeros));
      const ssize_t put = ::pwrite(fd_, kZeros, n, static_cast<off_t>(end));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return Status::last_error();
      if (put == 0) return Status::error(EIO);
      end += static_cast<std::uint64_t>(put);
    }
    return {};
  }

  int fd_;
  bool owns_;
};

// --- Temporary files and the signals that remove them ----------------------

/// The signals that remove the temporary file before they end the process.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

/// The temporary file that a signal must remove, when `g_armed` is set. Kept
/// in static storage, since the handler may use nothing else.
char g_temp_path[PATH_MAX];
volatile std::sig_atomic_t g_armed = 0;

/// Removes the temporary file, then lets the signal do what it would have
/// done without this handler: end the process.
extern "C" void remove_temp_and_die(int signo) {
  if (g_armed) ::unlink(g_temp_path);
  ::signal(signo, SIG_DFL);
  ::raise(signo);  // delivered as the handler returns and unblocks it
}

/// The set of the cleanup signals.
sigset_t cleanup_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kCleanupSignals) sigaddset(&set, signo);
  return set;
}

/// Holds the cleanup signals back for as long as it lives.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = cleanup_set();
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

/// SIGXFSZ ignored for as long as it lives, so that a write past the
/// file-size limit (ulimit -f) fails with EFBIG, which a write can answer,
/// instead of ending the process part way.
class OversizeWritesFail {
 public:
  OversizeWritesFail() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    restore_ = ::sigaction(SIGXFSZ, &ignore, &previous_) == 0;
  }
  ~OversizeWritesFail() {
    if (restore_) ::sigaction(SIGXFSZ, &previous_, nullptr);
  }
  OversizeWritesFail(const OversizeWritesFail&) = delete;
  OversizeWritesFail& operator=(const OversizeWritesFail&) = delete;

 private:
  struct sigaction previous_ = {};
  bool restore_ = false;
};

class PosixTempFile final : public TempFile {
 public:
  /// Creates the file in `dir` (empty, or ending in "/"); `status()` tells
  /// whether that worked.
  explicit PosixTempFile(const std::string& dir) {
    constexpr std::string_view kPattern = ".kez-XXXXXX";
    if (dir.size() + kPattern.size() >= sizeof g_temp_path) {
      status_ = Status::error(ENAMETOOLONG);
      return;
    }
    SignalsHeld held;
    install_handlers();
    std::memcpy(g_temp_path, dir.data(), dir.size());
    std::memcpy(g_temp_path + dir.size(), kPattern.data(), kPattern.size());
    g_temp_path[dir.size() + kPattern.size()] = '\0';
    const int fd = ::mkstemp(g_temp_path);
    if (fd < 0) {
      status_ = Status::last_error();
      restore_handlers();
      return;
    }
    try {
      file_ = std::make_unique<PosixWriteFile>(fd);
    } catch (...) {
      ::close(fd);
      ::unlink(g_temp_path);
      restore_handlers();
      throw;
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_armed = 1;
    armed_ = true;
  }

  ~PosixTempFile() override {
    file_.reset();  // closed before it goes
    if (armed_) (void)finish(nullptr);
  }
  PosixTempFile(const PosixTempFile&) = delete;
  PosixTempFile& operator=(const PosixTempFile&) = delete;

  Status status() const { return status_; }

  Status write(std::string_view data) override { return file_->write(data); }
  Status seek(std::uint64_t offset) override { return file_->seek(offset); }
  Status read_all(std::string& bytes) override { return file_->read_all(bytes); }
  Status reserve(std::uint64_t size) override { return file_->reserve(size); }
  Status sync() override { return file_->sync(); }
  Status truncate(std::uint64_t size) override { return file_->truncate(size); }
  Status empty() override { return file_->empty(); }
  Status info(FileInfo& info) override { return file_->info(info); }
  Status set_owner(std::uint32_t owner, std::uint32_t group) override {
    return file_->set_owner(owner, group);
  }
  Status set_group(std::uint32_t group) override { return file_->set_group(group); }
  Status set_mode(std::uint32_t mode) override { return file_->set_mode(mode); }
  Status close() override { return file_->close(); }
  Status commit(const std::string& target) override { return finish(target.c_str()); }

 private:
  /// Renames the file over `target`, or removes it when `target` is null or
  /// the rename fails. Either way the signals stop watching it, and none can
  /// come between: they are held back until both are done.
  Status finish(const char* target) {
    SignalsHeld held;
    const Status renamed =
        target ? status_of(::rename(g_temp_path, target)) : Status::error(ENOENT);
    if (!renamed.ok()) ::unlink(g_temp_path);
    g_armed = 0;
    armed_ = false;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    restore_handlers();
    return renamed;
  }

  /// Sends each cleanup signal that the process does not ignore (nohup, a
  /// background job) to `remove_temp_and_die`, keeping what it did before.
  void install_handlers() {
    struct sigaction handler = {};
    handler.sa_handler = remove_temp_and_die;
    handler.sa_mask = cleanup_set();
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
      installed_[i] = ::sigaction(kCleanupSignals[i], nullptr, &previous_[i]) == 0 &&
                      previous_[i].sa_handler != SIG_IGN &&
                      ::sigaction(kCleanupSignals[i], &handler, nullptr) == 0;
    }
  }

  /// Gives each signal back what it did before `install_handlers`.
  void restore_handlers() {
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
      if (installed_[i]) ::sigaction(kCleanupSignals[i], &previous_[i], nullptr);
      installed_[i] = false;
    }
  }

  OversizeWritesFail oversize_;           ///< while the file exists
  std::unique_ptr<PosixWriteFile> file_;  ///< the open file, once created
  Status status_;
  bool armed_ = false;
  struct sigaction previous_[std::size(kCleanupSignals)];
  bool installed_[std::size(kCleanupSignals)] = {};
};

class PosixDirectoryLock final : public DirectoryLock {
 public:
  explicit PosixDirectoryLock(int fd) : fd_(fd) {}
  ~PosixDirectoryLock() override { close_quietly(fd_); }
  PosixDirectoryLock(const PosixDirectoryLock&) = delete;
  PosixDirectoryLock& operator=(const PosixDirectoryLock&) = delete;

 private:
  int fd_;
};

/// The hold of `FileSystem::hold_signals`.
class PosixSignalHold final : public SignalHold {
 private:
  SignalsHeld held_;  // let go last, after SIGXFSZ has its handling back
  OversizeWritesFail oversize_;
};

class PosixFileSystem final : public FileSystem {
 public:
  Status open_read(const std::string& path, std::unique_ptr<ReadFile>& file) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Status::last_error();
    file = std::make_unique<PosixReadFile>(fd);
    return {};
  }

  Status open_write(const std::string& path, std::unique_ptr<WriteFile>& file,
                    Create create) override {
    const int flags = O_WRONLY | O_CLOEXEC | (create == Create::if_missing ? O_CREAT : 0);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return Status::last_error();
    file = std::make_unique<PosixWriteFile>(fd);
    return {};
  }

  Status open_update(const std::string& path, std::unique_ptr<WriteFile>& file) override {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Status::last_error();
    file = std::make_unique<PosixWriteFile>(fd);
    return {};
  }

  Status create_temp(const std::string& dir, std::unique_ptr<TempFile>& file) override {
    auto temp = std::make_unique<PosixTempFile>(dir);
    if (Status s = temp->status(); !s.ok()) return s;
    file = std::move(temp);
    return {};
  }

  Status identify(const std::string& path, FileInfo& info, Links links) override {
    struct stat st;
    const int got =
        links == Links::keep ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
    if (got != 0) return Status::last_error();
    info = info_of(st);
    return {};
  }

  Status real_path(const std::string& path, std::string& real) override {
    std::unique_ptr<char, decltype(&std::free)> got(::realpath(path.c_str(), nullptr),
                                                    &std::free);
    if (!got) return Status::last_error();
    real = got.get();
    return {};
  }

  Status read_link(const std::string& path, std::string& target) override {
    std::string buffer(256, '\0');
    for (;;) {
      const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
      if (n < 0) return Status::last_error();
      if (static_cast<std::size_t>(n) < buffer.size()) {
        buffer.resize(static_cast<std::size_t>(n));
        target = std::move(buffer);
        return {};
      }
      buffer.resize(buffer.size() * 2);
    }
  }

  Status list_directory(const std::string& dir,
                        std::vector<DirectoryEntry>& entries) override {
    const std::string name = dir.empty() ? "." : dir;
    struct Close {
      void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, Close> d(::opendir(name.c_str()));
    if (!d) return Status::last_error();
    entries.clear();
    errno = 0;
    while (const dirent* e = ::readdir(d.get())) {
      const std::string_view entry = e->d_name;
      if (entry == "." || entry == "..") continue;
      bool directory = e->d_type == DT_DIR;
      if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
        struct stat st;
        directory =
            ::fstatat(::dirfd(d.get()), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
      }
      entries.push_back({std::string(entry), directory});
      errno = 0;
    }
    return errno != 0 ? Status::last_error() : Status();
  }

  std::uint32_t user() override { return static_cast<std::uint32_t>(::geteuid()); }

  std::unique_ptr<SignalHold> hold_signals() override {
    return std::make_unique<PosixSignalHold>();
  }

  std::uint32_t creation_mode() override {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<std::uint32_t>(0666 & ~mask);
  }

  Status lock(const std::string& dir, std::unique_ptr<DirectoryLock>& lock) override {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::last_error();
    int got;
    while ((got = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (got != 0) {
      const Status s = Status::last_error();
      ::close(fd);
      return s;
    }
    lock = std::make_unique<PosixDirectoryLock>(fd);
    return {};
  }

  Status lock_file(const std::string& path, std::unique_ptr<DirectoryLock>& lock,
                   FileInfo& locked) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Status::last_error();
    Status s = describe(fd, locked);
    if (s.ok() && !locked.regular()) s = Status::error(EINVAL);
    while (s.ok() && ::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) s = Status::last_error();
    }
    if (!s.ok()) {
      ::close(fd);
      return s;
    }
    lock = std::make_unique<PosixDirectoryLock>(fd);
    return {};
  }
};

}  // namespace

FileSystem& posix_file_system() {
  static PosixFileSystem fs;
  return fs;
}

Status identify_descriptor(int fd, FileInfo& info) {
  return describe(fd, info);
}

std::unique_ptr<ReadFile> standard_input_file() {
  // A pipe of the default 64 KiB makes its writer and reader take turns
  // every 64 KiB; a wider one, where the system allows it, lets large reads
  // be large.
  struct stat st;
  if (::fstat(STDIN_FILENO, &st) == 0 && S_ISFIFO(st.st_mode))
    (void)::fcntl(STDIN_FILENO, F_SETPIPE_SZ, kWidePipe);
  return std::make_unique<PosixReadFile>(STDIN_FILENO, false);
}

std::unique_ptr<WriteFile> standard_output_file() {
  return std::make_unique<PosixWriteFile>(STDOUT_FILENO, false);
}

std::unique_ptr<WriteFile> standard_error_file() {
  return std::make_unique<PosixWriteFile>(STDERR_FILENO, false);
}

bool fill_standard_descriptors() {
  bool stdout_open = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 1) stdout_open = false;
    // Standard input open for writing and standard output for reading, so
    // that the system refuses each use; standard error drops what comes.
    const int got = ::open("/dev/null", fd == 1 ? O_RDONLY : O_WRONLY);
    if (got >= 0 && got != fd) ::close(got);
  }
  return stdout_open;
}

std::string running_program_path() {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}

}  // namespace kez
