// A language file held whole, for the tools that look at it line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "core/line_scanner.h"
#include "dict_tool/compact_offsets.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace kez {

/// A language file's bytes and its lines, as the loader reads them: up to a
/// Ctrl-Z, which ends its text, each line as `LineScanner` finds it. Of a
/// line only where it begins is kept (four bytes); what it holds is found
/// again from its bytes when asked, so a file costs little more than its
/// size.
class DictFile {
 public:
  /// One line: where it lies, and where its pair's texts lie when it has
  /// one (see `ScannedLine`).
  struct Line {
    std::size_t number = 0;  ///< from 1; the line's place among `lines()` + 1
    std::uint64_t start = 0, end = 0;
    std::size_t quotes = 0;
    std::uint64_t english_at = 0, galactic_at = 0, after_pair = 0;
    std::uint64_t english_size = 0, galactic_size = 0;
    bool has_pair() const { return quotes >= 4; }
    /// The line's place among the file's lines.
    std::size_t index() const { return number - 1; }
  };

  /// The lines in order, each made when it is reached.
  class Lines {
   public:
    class iterator {
     public:
      using value_type = Line;
      using difference_type = std::ptrdiff_t;
      iterator() = default;
      iterator(const DictFile* file, std::size_t i) : file_(file), i_(i) {}
      Line operator*() const { return file_->line(i_); }
      iterator& operator++() {
        ++i_;
        return *this;
      }
      iterator operator++(int) {
        iterator was = *this;
        ++i_;
        return was;
      }
      bool operator==(const iterator& o) const { return i_ == o.i_; }

     private:
      const DictFile* file_ = nullptr;
      std::size_t i_ = 0;
    };
    explicit Lines(const DictFile& file) : file_(&file) {}
    iterator begin() const { return {file_, 0}; }
    iterator end() const { return {file_, file_->line_count()}; }

   private:
    const DictFile* file_;
  };

  /// Reads the file `path` on `fs` whole; the status of a failed open or
  /// read, the file then empty; EFBIG for a file of 2^32 - 1 lines or more.
  /// Throws std::bad_alloc when memory runs out.
  Status read(FileSystem& fs, const std::string& path);
  /// Takes `bytes` as the file's; EFBIG, the file then empty, for 2^32 - 1
  /// lines or more. Throws std::bad_alloc when memory runs out.
  Status assign(std::string bytes);

  /// The file's bytes, all of them.
  std::string_view bytes() const { return bytes_; }
  /// Where its text ends: at its first Ctrl-Z, else at its end.
  std::uint64_t text_end() const { return text_end_; }
  std::size_t line_count() const { return starts_.size(); }
  /// The line at place `i`, below `line_count()`.
  Line line(std::size_t i) const;
  Lines lines() const { return Lines(*this); }
  /// The number of the line that holds byte `at` of the text; for `at` at
  /// or after the text's end, the number of the line there would be.
  std::size_t line_number_at(std::uint64_t at) const;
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
  Status scan();

  std::string bytes_;
  std::uint64_t text_end_ = 0;
  CompactOffsets starts_;  // where each line begins
  std::size_t pairs_ = 0;
};

}  // namespace kez
