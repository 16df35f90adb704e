#include "core/langfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "core/line_reader.h"

namespace kez {
namespace {

/// Writes all of `data` to `fd`, retrying short writes. False on any error.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

/// Writes `data` to the file `fd` and closes it. False when anything failed;
/// the descriptor is closed either way.
bool write_and_close(int fd, std::string_view data, bool sync) {
  bool ok = write_all(fd, data);
  if (ok && sync && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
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
bool replace_file(const std::string& path, std::string_view data,
                  const struct stat* old) {
  std::string temp = path.substr(0, path.rfind('/') + 1) + ".kez-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  mode_t mode = old ? (old->st_mode & 07777) : creation_mode();
  bool ok = ::fchmod(fd, mode) == 0;
  ok = write_and_close(fd, ok ? data : std::string_view(), true) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

/// Writes `data` into the existing non-regular file `path` (a device, a FIFO,
/// a symbolic link), truncating it.
bool write_in_place(const std::string& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  return write_and_close(fd, data, false);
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
  std::string data;
  for (const vocent& pair : dict.voc()) append_pair(data, pair);

  std::string path = language_path(name);
  struct stat st;
  bool ok;
  if (::lstat(path.c_str(), &st) == 0) {
    ok = S_ISREG(st.st_mode) ? replace_file(path, data, &st) : write_in_place(path, data);
  } else {
    ok = replace_file(path, data, nullptr);
  }
  if (!ok) return {};
  return {dict.wcount(), true};
}

}  // namespace kez
