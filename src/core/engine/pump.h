// The one pump of text through the engine: a source read piece by piece as
// the text-mode rules say, one engine, and an output that may stop
// taking more. kez's stream translation, kezcat's line-by-line mode and the
// stretches of a parallel translation that run on one thread all go through
// it (`pump`, `TextReader`, `OutputSink`).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "core/engine/engine.h"
#include "core/text_mode.h"
#include "platform/status.h"

namespace kez {

/// Where a translation reads its text.
class TextSource {
 public:
  virtual ~TextSource() = default;
  /// Reads the next bytes into `room` (never empty), setting `got` to their
  /// number: 0 at the end of the input. A failed read ends the text; the
  /// translation hands its status back (`Translated::read`). Called by one
  /// thread at a time, never again after a 0, a failure, or a throw.
  virtual Status read(std::span<char> room, std::size_t& got) = 0;
};

/// Where a translation writes its text.
class TextOutput {
 public:
  virtual ~TextOutput() = default;
  /// Takes the next bytes of the translation, in order after everything
  /// taken before. After a failure the translation stops, nothing more is
  /// handed on, and its status comes back (`Translated::written`). Called by
  /// one thread at a time, never again after a failure or a throw.
  virtual Status write(std::string_view bytes) = 0;
  /// Hands on what was written so far, before a read that may wait (see
  /// `Reads::as_they_come`); a failure is as `write`'s. The default does
  /// nothing.
  virtual Status flush() { return {}; }
};

/// How a translation went at its two ends: the first failed read of its
/// source, and the first failed write (or flush) of its output; both done
/// when it went through. Memory running out is thrown instead.
struct [[nodiscard]] Translated {
  Status read;
  Status written;
  bool ok() const { return read.ok() && written.ok(); }
};

/// How a `TextReader` reads its source.
enum class Reads {
  /// Read after read until the room given is full or the text ends: the
  /// fewest and largest pieces, for a file.
  fill,
  /// One read for each piece: what a terminal or a pipe brings is translated
  /// and handed on before more is waited for.
  as_they_come,
};

/// The text of a source: bytes read ahead first, then the source's, up to
/// the first Ctrl-Z (`TextDecoder`), or every byte.
class TextReader {
 public:
  /// Reads `source`, which must outlive the reader, as `reads` says; the
  /// text ends at its first Ctrl-Z when `ends_at_ctrl_z`.
  explicit TextReader(TextSource& source, Reads reads = Reads::fill,
                      bool ends_at_ctrl_z = true)
      : source_(source), reads_(reads), ends_at_ctrl_z_(ends_at_ctrl_z) {}

  /// Fills `room` from its start as far as the text goes (for
  /// `Reads::as_they_come`, as far as one read brings) and returns the
  /// number of bytes; with `Reads::fill` fewer than `room.size()` only at
  /// the end of the text.
  std::size_t fill(std::span<char> room);

  /// True when the text, once drained, gets a closing line break under
  /// `rule`.
  bool closing_break(LastLine rule) const { return kez::closing_break(rule, decoder_); }

  /// True once the text has ended (all read ahead may still be to come):
  /// at its end, at a Ctrl-Z, or at a failed read.
  bool ended() const { return ended_; }
  /// The failed read that ended the text, or done.
  const Status& status() const { return status_; }
  /// True once everything of the text has been given out.
  bool drained() const { return ended_ && ahead_.empty(); }
  /// How the source is read.
  Reads reads() const { return reads_; }
  /// Makes `bytes`, already read, the next ones given out; they must stay
  /// alive until given out.
  void read_ahead(std::string_view bytes) { ahead_ = bytes; }

 private:
  TextSource& source_;
  Reads reads_;
  bool ends_at_ctrl_z_;
  TextDecoder decoder_;
  std::string_view ahead_;
  bool ended_ = false;
  Status status_;
};

/// An engine's sink that hands its text straight to an output until a write
/// fails; from then on it drops the rest and keeps the failure, which the
/// pump looks at once a block.
class OutputSink final : public ByteSink {
 public:
  /// Writes to `out`, which must outlive the sink.
  explicit OutputSink(TextOutput& out) : out_(out) {}
  void write(std::string_view bytes) override {
    if (status_.ok()) status_ = out_.write(bytes);
  }
  /// Hands on what the output holds (`TextOutput::flush`).
  void flush() {
    if (status_.ok()) status_ = out_.flush();
  }
  /// The first failed write or flush, or done.
  const Status& status() const { return status_; }

 private:
  TextOutput& out_;
  Status status_;
};

/// Translates the rest of `reader`'s text with `engine`, whose sink is
/// `sink`, ending it as `last_line` says. Before each piece is read, what
/// is translated is handed on (`Engine::flush`) and, for
/// `Reads::as_they_come`, the output flushed (`OutputSink::flush`); once
/// a write fails, nothing more is read and the engine is cut short
/// (`Engine::cut_short`). Returns how the two ends went.
Translated pump(Engine& engine, OutputSink& sink, TextReader& reader, LastLine last_line);

}  // namespace kez
