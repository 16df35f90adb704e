// A language file held whole, for the tools that look at it line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_scanner.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace kez {

/// A language file's bytes and its lines, as the loader reads them: up to a
/// Ctrl-Z, which ends its text, each line as `LineScanner` finds it.
class DictFile {
 public:
  /// One line: where it lies, and where its pair's texts lie when it has
  /// one (see `ScannedLine`).
  struct Line {
    std::size_t number = 0;
    std::uint64_t start = 0, end = 0;
    std::size_t quotes = 0;
    std::uint64_t english_at = 0, galactic_at = 0, after_pair = 0;
    std::uint64_t english_size = 0, galactic_size = 0;
    bool has_pair() const { return quotes >= 4; }
  };

  /// Reads the file `path` on `fs` whole; the status of a failed open or
  /// read, the file then empty. Throws std::bad_alloc when memory runs out.
  Status read(FileSystem& fs, const std::string& path);
  /// Takes `bytes` as the file's. Throws std::bad_alloc when memory runs out.
  void assign(std::string bytes);

  /// The file's bytes, all of them.
  std::string_view bytes() const { return bytes_; }
  /// Where its text ends: at its first Ctrl-Z, else at its end.
  std::uint64_t text_end() const { return text_end_; }
  const std::vector<Line>& lines() const { return lines_; }
  /// The number of lines that hold a pair.
  std::size_t pairs() const { return pairs_; }

  std::string_view english(const Line& l) const {
    return at(l.english_at, l.english_size);
  }
  std::string_view galactic(const Line& l) const {
    return at(l.galactic_at, l.galactic_size);
  }
  /// The line as it stands, without its line feed and a carriage return
  /// before it.
  std::string_view raw(const Line& l) const;
  /// What follows the pair's fourth quote on the line, as `raw` ends it.
  std::string_view rest(const Line& l) const;
  /// True when a carriage return ends the line before its line feed.
  bool ends_in_cr(const Line& l) const {
    return l.end > l.start && bytes_[l.end - 1] == '\r';
  }

 private:
  std::string_view at(std::uint64_t from, std::uint64_t size) const {
    return std::string_view(bytes_).substr(from, size);
  }
  void scan();

  std::string bytes_;
  std::uint64_t text_end_ = 0;
  std::vector<Line> lines_;
  std::size_t pairs_ = 0;
};

}  // namespace kez
