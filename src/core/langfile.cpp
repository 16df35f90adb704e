#include "core/langfile.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <streambuf>
#include <system_error>

#include "core/line_reader.h"
#include "core/raw_buffer.h"
#include "platform/file_write.h"

namespace kez {
namespace {

/// Passes the pieces of the line that stores `pair`, in order, to `put`.
template <class Put>
void for_each_piece(const Pair& pair, Put put) {
  put("\"");
  put(pair.english);
  put("\", \"");
  put(pair.galactic);
  put("\"\n");
}

/// False for a name that no file can have: one holding a NUL byte, which the
/// system would take for its end and so open some other file.
bool nameable(std::string_view name) {
  return name.find('\0') == std::string_view::npos;
}

/// The bytes of an open file as a stream buffer, for the line reader: a
/// failed read throws std::system_error, which the reader takes for a read
/// error.
class ReadFileBuffer final : public std::streambuf {
 public:
  /// Reads from `file`, which must outlive the buffer.
  explicit ReadFileBuffer(ReadFile& file) : file_(file) {}

  /// The error number of the read that failed; 0 while none has.
  int error() const { return error_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    std::size_t got = 0;
    if (Status s = file_.read({buffer_.data(), buffer_.size()}, got); !s.ok()) {
      error_ = s.code();
      throw std::system_error(s.code(), std::generic_category());
    }
    if (got == 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
  }

 private:
  ReadFile& file_;
  RawBuffer buffer_{1 << 16};
  int error_ = 0;
};

/// Loads the pairs of the open file `file` into the emptied table `dict`.
FileReport read_pairs(Dictionary& dict, ReadFile& file) {
  ReadFileBuffer buffer(file);
  LineReader reader(buffer);
  // Address space only, until used.
  dict.reserve(std::min(dict.capacity(), Dictionary::kMaxPairs));
  std::string_view line;
  bool truncated = false;
  while (!truncated && reader.next(line)) {
    if (auto pair = parse_pair(line)) {
      if (dict.full())
        truncated = true;
      else
        dict.append(pair->english, pair->galactic);
    }
  }
  if (reader.error()) {
    dict.clear();
    return {.error = buffer.error() ? buffer.error() : EIO};
  }
  return {dict.size(), true, truncated};
}

}  // namespace

std::optional<Pair> parse_pair(std::string_view line) {
  std::size_t q[4];
  int found = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      q[found] = i;
      if (++found == 4) {
        return Pair{line.substr(q[0] + 1, q[1] - q[0] - 1),
                    line.substr(q[2] + 1, q[3] - q[2] - 1)};
      }
    }
  }
  return std::nullopt;
}

void append_pair(std::string& out, const Pair& pair) {
  for_each_piece(pair, [&](std::string_view piece) { out.append(piece); });
}

std::string format_pair(const Pair& pair) {
  std::string line;
  append_pair(line, pair);
  return line;
}

std::string language_path(std::string_view name) {
  if (name.starts_with('/')) return std::string(name);
  std::string path = "./";
  path.append(name);
  return path;
}

FileReport load_language_file(FileSystem& fs, Dictionary& dict, std::string_view name) {
  try {
    dict.clear();
    if (!nameable(name)) return {.error = EINVAL};
    std::unique_ptr<ReadFile> file;
    if (const Status opened = fs.open_read(language_path(name), file); !opened.ok())
      return {.error = opened.code()};
    return read_pairs(dict, *file);
  } catch (const std::bad_alloc&) {
    // A line, or the pairs, too big for the memory there is.
    dict.clear();
    return {.out_of_memory = true, .error = ENOMEM};
  }
}

FileReport write_language_file(FileSystem& fs, const Dictionary& dict,
                               std::string_view name) {
  if (!nameable(name)) return {.error = EINVAL};
  if (name.empty()) return {.error = ENOENT};
  try {
    const Status written = replace_file(fs, language_path(name), [&](FileSink& sink) {
      for (const Pair& pair : dict.pairs()) {
        for_each_piece(pair, [&](std::string_view piece) { sink.put(piece); });
      }
    });
    if (!written.ok()) return {.error = written.code()};
  } catch (const std::bad_alloc&) {
    return {.out_of_memory = true, .error = ENOMEM};
  }
  return {dict.size(), true};
}

}  // namespace kez
