#include "core/langfile.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "core/line_scanner.h"
#include "core/raw_buffer.h"
#include "core/text_mode.h"
#include "platform/file_write.h"

namespace kez {
namespace {

/// False for a name that no file can have: one holding a NUL byte, which the
/// system would take for its end and so open some other file.
bool nameable(std::string_view name) {
  return name.find('\0') == std::string_view::npos;
}

/// Loads the pairs of the open file `file` into the emptied table `dict`,
/// reading it piece by piece: of a line only its two texts are held.
FileReport read_pairs(Dictionary& dict, ReadFile& file) {
  // Address space only, until used.
  dict.reserve(std::min(dict.capacity(), Dictionary::kMaxPairs));
  RawBuffer buffer(1 << 16);
  TextDecoder text;
  LineScanner scanner;
  bool truncated = false, empty = true;
  const auto line = [&](const ScannedLine& l) {
    if (!l.has_pair()) return true;
    if (dict.full()) {
      truncated = true;
      return false;
    }
    dict.append(l.english, l.galactic);
    return true;
  };
  bool more = true;
  while (more && !text.ended()) {
    std::size_t got = 0;
    if (const Status read = file.read({buffer.data(), buffer.size()}, got); !read.ok()) {
      dict.clear();
      return {.status = Status::error(read.code())};
    }
    if (got == 0) break;
    const std::string_view piece = text.take({buffer.data(), got});
    empty = empty && piece.empty();
    more = scanner.feed(piece, line);
  }
  scanner.finish(line);
  return {.count = dict.size(), .truncated = truncated, .empty = empty};
}

}  // namespace

std::optional<Pair> parse_pair(std::string_view line) {
  line = line.substr(0, line.find('\n'));
  std::optional<Pair> pair;
  LineScanner scanner;
  const auto found = [&](const ScannedLine& l) {
    // Views into `line`, which holds both texts.
    if (l.has_pair())
      pair = Pair{line.substr(l.english_at, l.english.size()),
                  line.substr(l.galactic_at, l.galactic.size())};
    return false;
  };
  scanner.feed(line, found);
  scanner.finish(found);
  return pair;
}

std::string format_pair(const Pair& pair) {
  std::string line;
  put_pair_line(pair, [&](std::string_view piece) { line.append(piece); });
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
    if (!nameable(name)) return {.status = Status::error(EINVAL)};
    std::unique_ptr<ReadFile> file;
    if (const Status opened = fs.open_read(language_path(name), file); !opened.ok())
      return {.status = Status::error(opened.code())};
    return read_pairs(dict, *file);
  } catch (const std::bad_alloc&) {
    // A line, or the pairs, too big for the memory there is.
    dict.clear();
    return {.status = Status::error(ENOMEM)};
  }
}

FileReport write_language_file(FileSystem& fs, const Dictionary& dict,
                               std::string_view name) {
  if (!nameable(name)) return {.status = Status::error(EINVAL)};
  if (name.empty()) return {.status = Status::error(ENOENT)};
  try {
    const Status written = replace_file(fs, language_path(name), [&](FileSink& sink) {
      for (const Pair& pair : dict.pairs()) {
        put_pair_line(pair, [&](std::string_view piece) { sink.put(piece); });
      }
    });
    if (!written.ok()) return {.status = Status::error(written.code())};
  } catch (const std::bad_alloc&) {
    return {.status = Status::error(ENOMEM)};
  }
  return {.count = dict.size()};
}

}  // namespace kez
