// The stream engine: translates a text that arrives in pieces of any size,
// word by word, into an output sink. It reads and writes no file itself.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "core/ascii_case.h"
#include "core/dictionary.h"
#include "core/direction.h"
#include "core/engine/engine.h"
#include "core/engine/translation_table.h"

namespace kez {

/// Translates one text under one direction and case setting: each word by
/// the per-word rule, each line feed copied, a carriage return directly
/// before a line feed dropped, and one line break at the end (which
/// `finish` may leave out). A word longer
/// than every text of the dictionary cannot match: it goes out bracketed as
/// it arrives and is never held whole. The text given must already be cut at
/// its end of text (`TextDecoder`).
///
/// Pieces go in by `input_space` and `commit` (read straight into the
/// engine's buffer) or by `feed` (copied). Translated text is held in a
/// buffer of about 1 MiB and handed to the sink when that is full, on
/// `flush` and on `finish`. The processor's widest instructions are chosen
/// once: the whole block loop is compiled for each set.
///
/// The dictionary and the sink must outlive the engine, and the dictionary
/// must not change while it lives. Out of memory, a call throws
/// std::bad_alloc and the engine may not be used further.
class StreamTranslator final : public Engine {
 public:
  StreamTranslator(const Dictionary& dict, Mode mode, Case letter_case, ByteSink& sink);
  /// As above, with the table of finished translations `table`, built from
  /// `dict` for `mode` and `letter_case`, which many engines may share; it
  /// must outlive the engine.
  StreamTranslator(const Dictionary& dict, const TranslationTable& table, Mode mode,
                   Case letter_case, ByteSink& sink);
  StreamTranslator(const StreamTranslator&) = delete;
  StreamTranslator& operator=(const StreamTranslator&) = delete;

  /// Room for the next piece of text, to be filled from its start and then
  /// taken with `commit`. Valid until the next call.
  std::span<char> input_space() override;
  /// Translates as far as it can the first `n` bytes written into the last
  /// `input_space`; a word they leave unfinished waits for the next piece.
  /// 0 bytes change nothing.
  void commit(std::size_t n) override;
  /// Ends the text: translates what is left, writes the closing line break
  /// (unless `closing_break` is false; see `LastLine`), and hands everything
  /// to the sink. Call once, last.
  void finish(bool closing_break = true) override;
  /// Ends the text where it stands, for an output that takes nothing more:
  /// drops what is not yet translated, writes the closing line break, and
  /// hands everything to the sink. Call once, last, instead of `finish`.
  void cut_short() override;
  /// Hands the translated text held so far to the sink.
  void flush() override;

 private:
  /// Readies the buffers and the block loop; the table is in place.
  void start(Case letter_case);
  /// Translates the words of [p, end), all of which end at a separator or
  /// at the end of the text.
  template <bool Fold, class Classifier>
  void translate_block(const char* p, const char* end);
  /// The block loops for each instruction set, as plain functions.
  struct Blocks;
  /// Writes the translation of a word the fast way cannot take (a long one,
  /// one with a long text, one near the end of the output buffer) at `o`,
  /// making room as needed. Returns the end of what was written.
  template <bool Fold>
  char* put_careful(char* o, std::string_view word);
  /// Makes room for `n` more bytes after `at` in the output buffer.
  char* reserve_output(char* at, std::size_t n);
  /// Writes `n` bytes at `p` after the translated text, without holding
  /// more than the output buffer does.
  void put_raw(const char* p, std::size_t n);
  /// Writes the next `n` bytes of a word too long to match. A carriage
  /// return at its end is held back until it is known whether a line feed
  /// follows it.
  void put_long(const char* p, std::size_t n);
  /// Ends a word too long to match; `line_feed_follows` tells whether the
  /// byte after it is a line feed.
  void end_long(bool line_feed_follows);
  /// Bytes of a buffer, left as they are until written: pages of it that
  /// are never used cost nothing.
  struct Bytes {
    std::unique_ptr<char[]> bytes;
    std::size_t count = 0;
    char* data() { return bytes.get(); }
    std::size_t size() const { return count; }
    /// Makes the buffer `n` bytes long; the first `kept` bytes stay.
    void resize(std::size_t n, std::size_t kept = 0) {
      std::unique_ptr<char[]> more(new char[n]);
      if (kept) std::memcpy(more.get(), bytes.get(), kept);
      bytes = std::move(more);
      count = n;
    }
  };
  /// The text in the input buffer, after its front padding.
  char* text() { return in_.data() + kFront; }

  /// Input is read, and output handed on, in pieces of about this size:
  /// large enough that a system call costs little per byte, small enough to
  /// stay in the processor's outer cache.
  static constexpr std::size_t kChunk = 1024 * 1024;
  /// Readable bytes kept after the input, and before it, for the word
  /// scanner's wide loads.
  static constexpr std::size_t kPadding = 64;
  static constexpr std::size_t kFront = 16;

  const Dictionary& dict_;
  const Mode mode_;
  ByteSink& sink_;
  void (*block_)(StreamTranslator&, const char*, const char*);
  std::unique_ptr<TranslationTable> own_table_;  // the table, unless shared
  const TranslationTable* table_;                // the finished translations
  std::size_t hold_limit_;                       // a word longer than this cannot match
  Bytes in_;                                     // input bytes being translated
  Bytes out_;                                    // translated text not yet handed on
  char* out_at_ = nullptr;
  std::size_t keep_ = 0;    // bytes of a word cut by the end of the last piece
  bool long_word_ = false;  // a word too long to match is going out as it comes
  bool held_cr_ = false;    // its last byte so far is a carriage return, not yet out
};

}  // namespace kez
