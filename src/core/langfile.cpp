#include "core/langfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "core/line_reader.h"

namespace kez {
namespace {

/// Fails the current step as its system call would have, with `error`.
bool forced_failure(int error) {
  errno = error;
  return false;
}

/// Writes all of `data` to `fd`, retrying short writes. False on any error.
bool write_all(int fd, std::string_view data, const WriteFaults& faults) {
  std::size_t allowed = faults.fail_after_bytes;
  while (!data.empty()) {
    if (allowed == 0) return forced_failure(ENOSPC);
    const std::size_t n_try = data.size() < allowed ? data.size() : allowed;
    ssize_t n = ::write(fd, data.data(), n_try);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    allowed -= static_cast<std::size_t>(n);
  }
  return true;
}

/// Writes `data` to the file `fd` and closes it. False when anything failed;
/// the descriptor is closed either way.
bool write_and_close(int fd, std::string_view data, bool sync,
                     const WriteFaults& faults) {
  bool ok = write_all(fd, data, faults);
  if (ok && sync && (faults.fail_sync || ::fsync(fd) != 0)) ok = false;
  if (::close(fd) != 0 || faults.fail_close) ok = false;
  return ok;
}

/// The file mode a plain create gives: 0666 less the umask.
mode_t creation_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

/// Replaces the regular file (or the missing file) `path` by one holding
/// `data`: a temporary file in the same directory, renamed over the target
/// once written and closed, removed on any failure.
bool replace_file(const std::string& path, std::string_view data, const struct stat* old,
                  const WriteFaults& faults) {
  if (faults.fail_create) return forced_failure(ENOSPC);
  std::string temp = path.substr(0, path.rfind('/') + 1) + ".kez-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  mode_t mode = old ? (old->st_mode & 07777) : creation_mode();
  bool ok = !faults.fail_mode && ::fchmod(fd, mode) == 0;
  ok = write_and_close(fd, ok ? data : std::string_view(), true, faults) && ok;
  if (ok && (faults.fail_rename || ::rename(temp.c_str(), path.c_str()) != 0)) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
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

/// Writes `data` into the existing file `path` that is not a regular one (a
/// device, a FIFO, a link that names no file yet), truncating it.
bool write_in_place(const std::string& path, std::string_view data,
                    const WriteFaults& faults) {
  if (faults.fail_create) return forced_failure(ENOSPC);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  return write_and_close(fd, data, false, faults);
}

/// False for a name that no file can have: one holding a NUL byte, which the
/// system would take for its end and so open some other file.
bool nameable(std::string_view name) {
  return name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<vocent> parse_pair(std::string_view line) {
  std::size_t q[4];
  int found = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      q[found] = i;
      if (++found == 4) {
        return vocent{line.substr(q[0] + 1, q[1] - q[0] - 1),
                      line.substr(q[2] + 1, q[3] - q[2] - 1)};
      }
    }
  }
  return std::nullopt;
}

void append_pair(std::string& out, const vocent& pair) {
  out.append("\"").append(pair.eng).append("\", \"").append(pair.gal).append("\"\n");
}

std::string format_pair(const vocent& pair) {
  std::string line;
  append_pair(line, pair);
  return line;
}

std::string language_path(std::string_view name) {
  std::string path = "./";
  path.append(name);
  return path;
}

FileCount read_dict(Dictionary& dict, std::string_view name) {
  dict.set_curfile(std::string(name));
  dict.clear();
  if (!nameable(name)) return {};
  std::filebuf file;
  if (!file.open(language_path(name), std::ios::in | std::ios::binary)) return {};
  LineReader reader(file);
  dict.reserve(Dictionary::kMaxPairs);  // address space only, until used
  std::string_view line;
  while (!dict.full() && reader.next(line)) {
    if (auto pair = parse_pair(line))
      dict.append(std::move(pair->eng), std::move(pair->gal));
  }
  if (reader.error()) {
    dict.clear();
    return {};
  }
  return {dict.wcount(), true};
}

FileCount write_dict(const Dictionary& dict, std::string_view name) {
  return write_dict(dict, name, WriteFaults{});
}

FileCount write_dict(const Dictionary& dict, std::string_view name,
                     const WriteFaults& faults) {
  std::string data;
  for (const vocent& pair : dict.voc()) append_pair(data, pair);

  if (!nameable(name)) return {};
  std::string path = language_path(name);
  struct stat st;
  bool ok;
  if (::lstat(path.c_str(), &st) != 0) {
    ok = replace_file(path, data, nullptr, faults);
  } else if (S_ISREG(st.st_mode)) {
    ok = replace_file(path, data, &st, faults);
  } else if (std::string real; S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) == 0 &&
                               S_ISREG(st.st_mode) && resolve(path, real)) {
    // The file a link names is replaced where it lies; the link stays.
    ok = replace_file(real, data, &st, faults);
  } else {
    ok = write_in_place(path, data, faults);
  }
  if (!ok) return {};
  return {dict.wcount(), true};
}

}  // namespace kez
