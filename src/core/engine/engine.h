// What the pump and the parallel translator drive: an engine that takes a
// text in pieces and writes its translation to a sink, and the translation
// that makes such engines and says where its texts may be cut.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace kez {

/// Where translated text goes.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Takes `bytes`, in order after everything taken before. May throw
  /// std::bad_alloc, which ends the translation.
  virtual void write(std::string_view bytes) = 0;
};

/// Translates one text that arrives in pieces of any size into its sink.
/// Out of memory, a call throws std::bad_alloc and the engine may not be
/// used further.
class Engine {
 public:
  virtual ~Engine() = default;
  /// Room for the next piece of text, to be filled from its start and then
  /// taken with `commit`. Valid until the next call.
  virtual std::span<char> input_space() = 0;
  /// Translates as far as it can the first `n` bytes written into the last
  /// `input_space`; what they leave unfinished waits for the next piece.
  /// 0 bytes change nothing.
  virtual void commit(std::size_t n) = 0;
  /// Takes a piece of text by copying it in.
  void feed(std::string_view piece);
  /// Ends the text: translates what is left, writes the closing line break
  /// when `closing_break` is true (see `LastLine`), and hands everything to
  /// the sink. Call once, last.
  virtual void finish(bool closing_break) = 0;
  /// Ends the text where it stands, for an output that takes nothing more:
  /// drops what is not yet translated and hands the rest to the sink. Call
  /// once, last, instead of `finish`.
  virtual void cut_short() = 0;
  /// Hands the translated text held so far to the sink.
  virtual void flush() = 0;
};

/// One kind of translation (a dictionary, a direction, a case setting and
/// an output rule), for as many engines as its texts need: the parallel
/// translator makes one for each thread. It must not change while engines
/// it made live, and may be shared by threads.
class Translator {
 public:
  virtual ~Translator() = default;
  /// A new engine that writes to `sink`, which must outlive it.
  virtual std::unique_ptr<Engine> engine(ByteSink& sink) const = 0;
  /// Where the chunk `[p, p + n)` of a text may be cut, so that the two
  /// sides translate apart exactly as they do together: the number of bytes
  /// before the cut, or 0 when it may not be cut.
  virtual std::size_t cut_point(const char* p, std::size_t n) const = 0;
  /// True when the text ends at its first Ctrl-Z (`TextDecoder`); false
  /// when every byte is text.
  virtual bool ends_at_ctrl_z() const { return true; }
};

}  // namespace kez
