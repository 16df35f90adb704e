// Text-mode line reading of any length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/raw_buffer.h"
#include "core/text_mode.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace kez {

/// Reads lines of any length from a file in text mode, as `TextDecoder` and
/// `line_content` read them: a carriage return directly before a line feed
/// is dropped (a lone one stays), and a Ctrl-Z byte ends the text. A failed
/// read ends the text as end of file does and is kept (`status`). End
/// of text is sticky: the file is never read again.
///
/// The file must outlive the reader. The reader asks for one read at a time
/// and only when it has used up the last, so it never blocks for more than
/// one read of an interactive source.
class LineReader {
 public:
  explicit LineReader(ReadFile& in) : in_(in) {}

  /// Reads the next line into `line`, without its line feed. Returns false,
  /// with `line` empty, when the text had already ended. `*newline` (when
  /// given) tells whether a line feed ended the line; a last line without
  /// one is returned all the same.
  bool getline(std::string& line, bool* newline = nullptr);

  /// Discards the rest of the current line, its line feed included: what
  /// follows a `getline` that could not hold its line (std::bad_alloc) and
  /// so took only part of it. Returns true when a line feed ended the line.
  bool skip_line();

  /// As `getline`, but without copying where it can: `line` views the
  /// reader's buffer (or a copy kept by the reader) until the next call.
  bool next(std::string_view& line, bool* newline = nullptr);

  /// The failed read that ended the text, or done.
  const Status& status() const { return status_; }

 private:
  bool fill();

  ReadFile& in_;
  TextDecoder text_;
  std::string carry_;  // a line that began in an earlier refill
  RawBuffer buf_{1 << 16};
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool end_ = false;
  Status status_;
};

}  // namespace kez
