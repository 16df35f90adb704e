// Stream translation on several threads: the text is cut into chunks at line
// feeds, a pool of threads translates the chunks, each with an engine of its
// own, and one writer hands their translations on in the order of the text.
// The result is, byte for byte, what one `StreamTranslator` writes.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <thread>

#include "core/ascii_case.h"
#include "core/dictionary.h"
#include "core/direction.h"
#include "core/engine/engine.h"
#include "core/engine/pump.h"
#include "core/engine/translation_table.h"
#include "core/text_mode.h"

namespace kez {

/// How a parallel translation is run.
struct ParallelOptions {
  /// The threads that translate; 1 or less translates on the calling thread.
  std::size_t threads = 1;
  /// The bytes of input a chunk holds at most (at least 1).
  std::size_t chunk_size = std::size_t{256} << 10;
  /// How the translation ends.
  LastLine last_line = LastLine::break_always;
  /// Starts one of the translation's threads, running `body`, and throws
  /// std::system_error (as std::thread does) or std::bad_alloc when it
  /// cannot. Empty: a std::thread. Tests set it to fail chosen starts.
  std::function<std::thread(std::function<void()>)> start_thread = {};
};

/// The most threads `every_core_threads` gives.
inline constexpr std::size_t kMostDefaultThreads = 32;

/// The threads a translation runs on when nothing else is asked: one for
/// each of the `cpus` CPUs the process may run on (`Env::cpus`), at least
/// one and up to `kMostDefaultThreads` (past a handful the one ordered
/// writer sets the pace, and every thread holds an engine and chunks).
std::size_t every_core_threads(std::size_t cpus);

/// Translates the whole text of `source` (up to its first Ctrl-Z when the
/// translation says so) to `out`, exactly as one engine of `translation`
/// fed the same bytes and finished at their end would, with or without its
/// closing line break as `options.last_line` says.
///
/// A text that ends within two chunks, or a run with one thread, is
/// translated on the calling thread. Otherwise the calling thread reads
/// chunks of at most `chunk_size` bytes, each cut where the translation's
/// `cut_point` says; `threads` threads translate them, each with an engine
/// of its own; and one more writes their translations in order. At most
/// 2 × threads + 2 chunks are held at a time, and each chunk holds about
/// `chunk_size` bytes of translation before it waits for its turn to hand
/// them on. A chunk that may not be cut (for kez's word list, a word longer
/// than a chunk) and what follows it up to the next place that may go
/// through one engine on the calling thread, in order.
///
/// A run has all its buffers and threads before it reads past the first two
/// chunks. When they cannot be had (std::bad_alloc, or a thread that cannot
/// start), it tries again on half as many threads, down to one: the output
/// is the same.
///
/// Every thread has ended when the call returns. A failed read ends the
/// text there; a failed write stops the run, and nothing more is read or
/// handed on; the result says which (`Translated`). What the source or the
/// output throws, and std::bad_alloc once the run is under way, is thrown
/// again after the threads have ended; what was handed on by then stays.
/// `dict`, `source` and `out` must outlive the call, and the dictionary must
/// not change during it.
Translated translate_in_parallel(const Translator& translation,
                                 const ParallelOptions& options, TextSource& source,
                                 TextOutput& out);

/// As above, for kez's word list (`StreamTranslator`) under one direction
/// and case setting. Without a usable fast table (`TranslationTable::usable`)
/// it runs on the calling thread.
Translated translate_in_parallel(const Dictionary& dict, Mode mode, Case letter_case,
                                 const ParallelOptions& options, TextSource& source,
                                 TextOutput& out);

/// As above, with the table of finished translations `table`, built from
/// `dict` for `mode` and `letter_case`: a run that translates many texts
/// builds it once. Every thread reads it; it must outlive the call.
Translated translate_in_parallel(const Dictionary& dict, const TranslationTable& table,
                                 Mode mode, Case letter_case,
                                 const ParallelOptions& options, TextSource& source,
                                 TextOutput& out);

/// kez's word list as a `Translator`: `StreamTranslator`s over one shared
/// table, cut after a chunk's last line feed or, lacking one, after its last
/// separator. The dictionary and the table must outlive it.
class WordListTranslator final : public Translator {
 public:
  WordListTranslator(const Dictionary& dict, const TranslationTable& table, Mode mode,
                     Case letter_case);
  std::unique_ptr<Engine> engine(ByteSink& sink) const override;
  std::size_t cut_point(const char* p, std::size_t n) const override;

 private:
  const Dictionary& dict_;
  const TranslationTable& table_;
  Mode mode_;
  Case case_;
};

}  // namespace kez
