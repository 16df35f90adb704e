#include "core/file_write.h"

#include <fcntl.h>
#include <signal.h>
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

namespace kez {
namespace {

/// Fails the current step as its system call would have, with `error`.
bool forced_failure(int error) {
  errno = error;
  return false;
}

/// The file mode a plain create gives: 0666 less the umask.
mode_t creation_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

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

/// An open file descriptor, closed when the object goes unless closed before.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      const int error = errno;
      ::close(fd_);
      errno = error;
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  /// Closes the file; false when closing failed.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

/// A temporary file beside the file it is to replace. While it exists, the
/// cleanup signals that the process does not ignore remove it; it is removed
/// as well when the object goes before it was renamed.
class TempFile {
 public:
  /// Creates the file in `dir` (empty, or ending in "/"). `fd()` is negative
  /// when it could not be created, with errno set.
  explicit TempFile(std::string_view dir) {
    constexpr std::string_view kPattern = ".kez-XXXXXX";
    if (dir.size() + kPattern.size() >= sizeof g_temp_path) {
      errno = ENAMETOOLONG;
      return;
    }
    SignalsHeld held;
    install_handlers();
    std::memcpy(g_temp_path, dir.data(), dir.size());
    std::memcpy(g_temp_path + dir.size(), kPattern.data(), kPattern.size());
    g_temp_path[dir.size() + kPattern.size()] = '\0';
    fd_ = ::mkstemp(g_temp_path);
    if (fd_ < 0) {
      const int error = errno;
      restore_handlers();
      errno = error;
      return;
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_armed = 1;
    armed_ = true;
  }

  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (armed_) finish(nullptr);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  /// The open file; negative when it could not be created.
  int fd() const { return fd_; }

  /// Closes the file; false when closing failed.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

  /// Renames the closed file over `target`, or removes it when `target` is
  /// null or the rename fails. Either way the signals stop watching it, and
  /// none can come between: they are held back until both are done. True
  /// when the file was renamed.
  bool finish(const char* target) {
    SignalsHeld held;
    const bool renamed = target && ::rename(g_temp_path, target) == 0;
    if (!renamed) ::unlink(g_temp_path);
    g_armed = 0;
    armed_ = false;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    restore_handlers();
    return renamed;
  }

 private:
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

  int fd_ = -1;
  bool armed_ = false;
  struct sigaction previous_[std::size(kCleanupSignals)];
  bool installed_[std::size(kCleanupSignals)] = {};
};

/// Gives the temporary file `fd` the owner, group and permission bits of
/// the file `old` it replaces, as far as they can be kept: set-user-ID only
/// with the owner, set-group-ID only with the group. The bits come last,
/// since a change of owner clears those two.
bool keep_identity(int fd, const struct stat& old, const WriteFaults& faults) {
  bool owner = !faults.fail_owner && ::fchown(fd, old.st_uid, old.st_gid) == 0;
  bool group = owner || (!faults.fail_group &&
                         ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0);
  struct stat now;
  if (::fstat(fd, &now) != 0) return false;
  owner = owner || now.st_uid == old.st_uid;
  group = group || now.st_gid == old.st_gid;
  mode_t mode = old.st_mode & 07777;
  if (!owner) mode &= ~static_cast<mode_t>(S_ISUID);
  if (!group) mode &= ~static_cast<mode_t>(S_ISGID);
  return !faults.fail_mode && ::fchmod(fd, mode) == 0;
}

/// Flushes the file `fd` to the disk; false when that failed.
bool sync(int fd, const WriteFaults& faults) {
  return !faults.fail_sync && ::fsync(fd) == 0;
}

/// Fills the temporary file `temp` with `content` and renames it over the
/// file `path` (`old` its status; null when there is none).
bool replace(TempFile& temp, const std::string& path, const struct stat* old,
             const FileContent& content, const WriteFaults& faults) {
  const int fd = temp.fd();
  bool ok = old ? keep_identity(fd, *old, faults)
                : (!faults.fail_mode && ::fchmod(fd, creation_mode()) == 0);
  if (ok) {
    FileSink sink(fd, faults);
    content(sink);
    ok = sink.flush() && sync(fd, faults);
  }
  ok = temp.close() && !faults.fail_close && ok && !faults.fail_rename;
  return temp.finish(ok ? path.c_str() : nullptr);
}

/// Writes `content` over the regular file `file` from its start, cuts it to
/// the new length, and closes it.
bool overwrite(Descriptor& file, const FileContent& content, const WriteFaults& faults) {
  bool ok = !faults.fail_create || forced_failure(ENOSPC);
  if (ok) {
    FileSink sink(file.get(), faults);
    content(sink);
    ok = sink.flush() &&
         ::ftruncate(file.get(), static_cast<off_t>(sink.written())) == 0 &&
         sync(file.get(), faults);
  }
  return file.close() && !faults.fail_close && ok;
}

/// Writes `content` into `path`, a file that is not a regular one (a device,
/// a FIFO, a link that names no file yet), truncating or creating it.
bool write_special(const std::string& path, const FileContent& content,
                   const WriteFaults& faults) {
  if (faults.fail_create) return forced_failure(ENOSPC);
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) return false;
  FileSink sink(file.get(), faults);
  content(sink);
  const bool ok = sink.flush();
  return file.close() && !faults.fail_close && ok;
}

/// The path of the file that `path` names once every symbolic link is
/// followed, in `real`. False when it cannot be found.
bool resolve(const std::string& path, std::string& real) {
  std::unique_ptr<char, decltype(&std::free)> got(::realpath(path.c_str(), nullptr),
                                                  &std::free);
  if (!got) return false;
  real = got.get();
  return true;
}

/// The directory part of `path`, with its "/"; empty for a bare name.
std::string_view directory_of(const std::string& path) {
  return std::string_view(path).substr(0, path.rfind('/') + 1);
}

/// Writes the existing regular file `path`: not at all when it may not be
/// written, in place where it must be, and replaced everywhere else.
bool write_existing(const std::string& path, const FileContent& content,
                    const WriteFaults& faults) {
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  struct stat st;
  if (file.get() < 0 || ::fstat(file.get(), &st) != 0) return false;
  // A replacement would part the file from its other names.
  if (st.st_nlink > 1) return overwrite(file, content, faults);
  if (faults.fail_create) return forced_failure(ENOSPC);
  TempFile temp(directory_of(path));
  if (temp.fd() < 0) {
    // A directory that takes no new file still lets the file be written.
    if (errno == EACCES || errno == EPERM) return overwrite(file, content, faults);
    return false;
  }
  file.close();
  return replace(temp, path, &st, content, faults);
}

}  // namespace

bool FileSink::write_out(std::string_view data) {
  while (ok_ && !data.empty()) {
    std::size_t n_try = data.size();
    if (faults_.signal != 0 && !signalled_) {
      if (written_ == faults_.signal_after_bytes) {
        signalled_ = true;
        ::raise(faults_.signal);
      } else if (written_ < faults_.signal_after_bytes) {
        n_try = std::min(n_try, faults_.signal_after_bytes - written_);
      }
    }
    if (written_ >= faults_.fail_after_bytes) {
      ok_ = forced_failure(ENOSPC);
      break;
    }
    n_try = std::min(n_try, faults_.fail_after_bytes - written_);
    const ssize_t n = ::write(fd_, data.data(), n_try);
    if (n <= 0) {
      if (n == 0 || errno != EINTR) ok_ = false;
      continue;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    written_ += static_cast<std::size_t>(n);
  }
  return ok_;
}

bool FileSink::put(std::string_view text) {
  if (!ok_ || text.empty()) return ok_;
  if (text.size() > kCapacity - used_) {
    if (!flush()) return false;
    // Too big for the buffer: straight to the file.
    if (text.size() >= kCapacity) return write_out(text);
  }
  std::memcpy(buffer_.data() + used_, text.data(), text.size());
  used_ += text.size();
  return true;
}

bool FileSink::flush() {
  const std::string_view pending(buffer_.data(), used_);
  used_ = 0;
  return write_out(pending);
}

bool write_file(const std::string& path, const FileContent& content,
                const WriteFaults& faults) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (faults.fail_create) return forced_failure(ENOSPC);
    TempFile temp(directory_of(path));
    return temp.fd() >= 0 && replace(temp, path, nullptr, content, faults);
  }
  if (S_ISREG(st.st_mode)) return write_existing(path, content, faults);
  // The file a link names is written where it lies; the link stays.
  if (std::string real; S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) == 0 &&
                        S_ISREG(st.st_mode) && resolve(path, real))
    return write_existing(real, content, faults);
  return write_special(path, content, faults);
}

}  // namespace kez
