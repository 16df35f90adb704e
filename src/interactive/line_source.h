// Where the prompt loop takes its lines from: a plain stream, or the line
// editor on a terminal.
#pragma once

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "core/dictionary.h"
#include "core/line_reader.h"
#include "core/settings.h"
#include "platform/file_system.h"

namespace kez {

/// A source of typed lines for the prompt loop.
class LineSource {
 public:
  virtual ~LineSource() = default;

  /// Shows `prompt` and reads the next line into `line`, without its line
  /// feed. Output so far goes to `out`, which is flushed before the read.
  /// Returns false, with `line` empty, at the end of the input; `newline`
  /// tells whether a line feed ended the line (a last line without one is
  /// returned all the same).
  virtual bool read(std::ostream& out, std::string_view prompt, std::string& line,
                    bool& newline) = 0;

  /// True when a read error ended the input.
  virtual bool error() const = 0;

  /// True when the last read met a line too long to hold in memory and threw
  /// it away whole; `line` is then empty and `newline` tells how it ended.
  virtual bool dropped() const { return false; }
};

/// Lines read from a file in text mode, byte for byte as `LineReader` reads
/// them; the prompt is written to the output as it is.
class PlainLineSource final : public LineSource {
 public:
  /// Reads from `in`, which must outlive the source.
  explicit PlainLineSource(ReadFile& in) : reader_(in) {}

  /// Writes `prompt` to `out`, flushes it and reads a line. A line that
  /// memory cannot hold is skipped to its end and reported by `dropped`.
  bool read(std::ostream& out, std::string_view prompt, std::string& line,
            bool& newline) override;
  /// True when a read error ended the input.
  bool error() const override { return !reader_.status().ok(); }
  /// True when the last read threw away a line too long to hold.
  bool dropped() const override { return dropped_; }

 private:
  LineReader reader_;
  bool dropped_ = false;
};

/// The line editor over the terminal on standard input and standard output,
/// completing star commands, file names and the words of `dict` (compared
/// as `settings.letter_case` says at each completion; file names are those
/// `files` lists). Null when this build has no line editor or it cannot
/// start. The references must outlive the source.
std::unique_ptr<LineSource> terminal_line_source(const Dictionary& dict,
                                                 const Settings& settings,
                                                 FileSystem& files);

}  // namespace kez
