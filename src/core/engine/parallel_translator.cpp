#include "core/engine/parallel_translator.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/engine/stream_translator.h"
#include "core/engine/translation_table.h"
#include "core/separators.h"
#include "core/text_mode.h"

namespace kez {
namespace {

/// Translates the rest of `reader`'s text on this thread with one engine.
Translated translate_here(const Translator& translation, LastLine last_line,
                          TextReader& reader, TextOutput& out) {
  OutputSink sink(out);
  const std::unique_ptr<Engine> engine = translation.engine(sink);
  return pump(*engine, sink, reader, last_line);
}

/// One chunk of the text on its way: its input bytes and its translation.
struct Chunk {
  std::unique_ptr<char[]> in;  // room for a whole chunk, touched as read
  std::size_t size = 0;        // input bytes in it
  std::string out;             // translation not yet handed on
  bool last = false;           // the end of the text: its engine finishes
  bool closing_break = false;  // and, when last, writes a closing line break
  bool done = false;           // translated: `out` holds the rest of its text
};

/// A parallel translation under way: the calling thread reads, workers
/// translate, a writer hands the chunks on in order.
class Run {
 public:
  /// Makes every buffer of a run on `threads` workers: the chunks, the
  /// carry, and each worker's engine and the reader's own. Throws
  /// std::bad_alloc when they cannot be had.
  Run(const Translator& translation, const ParallelOptions& options, std::size_t threads,
      TextOutput& out)
      : translation_(translation),
        last_line_(options.last_line),
        out_(out),
        threads_(threads),
        chunk_size_(std::max<std::size_t>(options.chunk_size, 1)),
        hold_(chunk_size_ + chunk_size_ / 2),
        start_thread_(options.start_thread),
        slots_(2 * threads_ + 2) {
    for (Chunk& c : slots_) {
      c.in = std::make_unique_for_overwrite<char[]>(chunk_size_);
      c.out.reserve(hold_);
    }
    carry_ = std::make_unique_for_overwrite<char[]>(chunk_size_);
    workers_.reserve(threads_);
    for (std::size_t i = 0; i < threads_; ++i)
      workers_.push_back(std::make_unique<Worker>(*this));
    serial_ = std::make_unique<Worker>(*this);
  }

  /// Translates what is left of `reader`'s text. Returns false, having read
  /// nothing and with every thread it started ended, when not all of its
  /// threads could be started.
  bool go(TextReader& reader) {
    std::vector<std::thread> threads;
    const auto end_started = [&] {
      stop();
      for (std::thread& t : threads) t.join();
    };
    try {
      threads.reserve(threads_ + 1);
      threads.push_back(start([this] { guarded([this] { write_all(); }); }));
      for (const std::unique_ptr<Worker>& w : workers_)
        threads.push_back(start([this, &w = *w] { guarded([&] { work(w); }); }));
    } catch (const std::system_error&) {
      end_started();
      return false;
    } catch (const std::bad_alloc&) {
      end_started();
      return false;
    } catch (...) {
      end_started();
      throw;
    }
    guarded([&] { read_all(reader); });
    {
      std::lock_guard lock(m_);
      reading_done_ = true;
    }
    work_cv_.notify_all();
    for (std::thread& t : threads) t.join();
    if (error_) std::rethrow_exception(error_);
    return true;
  }

  /// The first failed write of the output, or done; read once `go` is over.
  const Status& written() const { return written_status_; }

 private:
  /// The sink of one engine: into the chunk it translates.
  class Sink final : public ByteSink {
   public:
    explicit Sink(Run& run) : run_(run) {}
    void start(std::uint64_t seq) { seq_ = seq; }
    void write(std::string_view bytes) override { run_.take(seq_, bytes); }

   private:
    Run& run_;
    std::uint64_t seq_ = 0;
  };

  /// An engine of the translation, and its sink.
  struct Worker {
    explicit Worker(Run& run) : sink(run), engine(run.translation_.engine(sink)) {}
    Sink sink;
    std::unique_ptr<Engine> engine;
  };

  Chunk& slot(std::uint64_t seq) { return slots_[seq % slots_.size()]; }

  /// Starts a thread running `body`, through the options' starter if any.
  std::thread start(std::function<void()> body) {
    return start_thread_ ? start_thread_(std::move(body)) : std::thread(std::move(body));
  }

  /// Runs `f`, turning anything it throws into the end of the run.
  template <class F>
  void guarded(F&& f) {
    try {
      f();
    } catch (...) {
      {
        std::lock_guard lock(m_);
        if (!error_) error_ = std::current_exception();
      }
      stop();
    }
  }

  /// Ends the run: every thread stops at its next step.
  void stop() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    work_cv_.notify_all();
    done_cv_.notify_all();
    turn_cv_.notify_all();
  }

  /// Hands `bytes` to the output, unless the run has stopped; a failed
  /// write is kept and stops it.
  void put(std::string_view bytes) {
    if (bytes.empty() || stopped()) return;
    if (Status s = out_.write(bytes); !s.ok()) {
      {
        std::lock_guard lock(m_);
        written_status_ = s;
      }
      stop();
    }
  }

  bool stopped() {
    std::lock_guard lock(m_);
    return stop_;
  }

  /// Adds `bytes` to the translation of chunk `seq`. When that would hold
  /// too much, waits until the chunks before it are written and hands on
  /// what it holds.
  void take(std::uint64_t seq, std::string_view bytes) {
    Chunk& c = slot(seq);
    if (c.out.size() + bytes.size() <= hold_) {
      c.out.append(bytes);
      return;
    }
    {
      std::unique_lock lock(m_);
      turn_cv_.wait(lock, [&] { return stop_ || written_ == seq; });
      if (stop_) return;
    }
    // The writer waits for this chunk meanwhile: the output is this
    // thread's until the chunk is done.
    put(c.out);
    c.out.clear();
    if (bytes.size() > hold_) {
      put(bytes);
    } else {
      c.out.append(bytes);
    }
  }

  /// A worker: translates chunks as they come, until there are no more,
  /// with an engine of its own, `w`.
  void work(Worker& w) {
    for (;;) {
      std::uint64_t seq = 0;
      {
        std::unique_lock lock(m_);
        work_cv_.wait(lock, [&] { return stop_ || !queue_.empty() || reading_done_; });
        if (stop_ || queue_.empty()) return;
        seq = queue_.front();
        queue_.pop_front();
      }
      Chunk& c = slot(seq);
      w.sink.start(seq);
      w.engine->feed({c.in.get(), c.size});
      if (c.last) {
        w.engine->finish(c.closing_break);
      } else {
        w.engine->flush();
      }
      {
        std::lock_guard lock(m_);
        c.done = true;
      }
      done_cv_.notify_all();
    }
  }

  /// The writer: hands the chunks' translations on in order.
  void write_all() {
    for (std::uint64_t seq = 0;; ++seq) {
      Chunk& c = slot(seq);
      {
        std::unique_lock lock(m_);
        done_cv_.wait(lock, [&] { return stop_ || (seq < read_ && c.done); });
        if (stop_) return;
      }
      put(c.out);
      const bool last = c.last;
      {
        std::lock_guard lock(m_);
        c.out.clear();
        c.done = c.last = false;
        written_ = seq + 1;
      }
      turn_cv_.notify_all();
      if (last) return;
    }
  }

  /// The reader: cuts the text into chunks and gives them out, translating
  /// here, in order, those that hold a word longer than a chunk.
  void read_all(TextReader& reader) {
    bool in_serial = false;  // a word longer than a chunk is being read
    std::size_t carried = 0;
    for (std::uint64_t seq = 0;; ++seq) {
      {
        std::unique_lock lock(m_);
        turn_cv_.wait(lock, [&] { return stop_ || seq - written_ < slots_.size(); });
        if (stop_) return;
      }
      Chunk& c = slot(seq);
      std::memcpy(c.in.get(), carry_.get(), carried);
      std::size_t n =
          carried + reader.fill({c.in.get() + carried, chunk_size_ - carried});
      carried = 0;
      // Once handed on below, the chunk is the worker's and the writer's
      // (the writer empties it for its next use): whether it ends the text
      // is kept here as well.
      const bool last = reader.drained();
      c.last = last;
      c.closing_break = reader.closing_break(last_line_);
      std::size_t cut = last ? n : translation_.cut_point(c.in.get(), n);
      if (!in_serial && cut == 0) {
        // No separator at all: this word and what follows it up to the
        // next separator go through one engine, here.
        in_serial = true;
        cut = n;
      } else if (in_serial && cut == 0) {
        cut = n;  // the word goes on
      } else if (in_serial) {
        in_serial = false;  // it ended in this chunk; so does this serial stretch
        carried = hand_carry(c, cut, n);
        serial_stretch_end(c, seq, cut);
        if (last) return;
        continue;
      }
      if (in_serial) {
        serial_stretch_end(c, seq, cut);
        if (last) return;
        continue;
      }
      c.size = cut;
      carried = hand_carry(c, cut, n);
      {
        std::lock_guard lock(m_);
        read_ = seq + 1;
        queue_.push_back(seq);
      }
      work_cv_.notify_one();
      if (last) return;
    }
  }

  /// Keeps the bytes of `c` from `cut` to `n` for the next chunk.
  std::size_t hand_carry(const Chunk& c, std::size_t cut, std::size_t n) {
    std::memcpy(carry_.get(), c.in.get() + cut, n - cut);
    return n - cut;
  }

  /// Translates the first `cut` bytes of chunk `seq` with the engine of
  /// long words, on this thread, and gives the chunk to the writer.
  void serial_stretch_end(Chunk& c, std::uint64_t seq, std::size_t cut) {
    serial_->sink.start(seq);
    serial_->engine->feed({c.in.get(), cut});
    if (c.last) {
      serial_->engine->finish(c.closing_break);
    } else {
      serial_->engine->flush();
    }
    {
      std::lock_guard lock(m_);
      read_ = seq + 1;
      c.done = true;
    }
    done_cv_.notify_all();
  }

  const Translator& translation_;
  const LastLine last_line_;
  TextOutput& out_;
  const std::size_t threads_;
  const std::size_t chunk_size_;
  const std::size_t hold_;  // translated bytes a chunk holds before its turn
  const std::function<std::thread(std::function<void()>)>& start_thread_;
  std::vector<Chunk> slots_;       // the chunks under way, by sequence number
  std::unique_ptr<char[]> carry_;  // bytes after the last cut, for the next chunk
  std::vector<std::unique_ptr<Worker>> workers_;  // one for each worker
  std::unique_ptr<Worker> serial_;  // the reader's, for stretches that cannot be cut

  std::mutex m_;
  std::condition_variable work_cv_;  // a chunk to translate, or the end
  std::condition_variable done_cv_;  // a chunk translated
  std::condition_variable turn_cv_;  // a chunk written
  std::deque<std::uint64_t> queue_;  // chunks read, not yet taken by a worker
  std::uint64_t read_ = 0;           // chunks read
  std::uint64_t written_ = 0;        // chunks written
  bool reading_done_ = false;
  bool stop_ = false;
  std::exception_ptr error_;
  Status written_status_;  // the failed write that stopped the run
};

}  // namespace

Translated translate_in_parallel(const Dictionary& dict, Mode mode, Case letter_case,
                                 const ParallelOptions& options, TextSource& source,
                                 TextOutput& out) {
  TranslationTable table;
  table.build(dict, mode, letter_case);
  return translate_in_parallel(dict, table, mode, letter_case, options, source, out);
}

Translated translate_in_parallel(const Dictionary& dict, const TranslationTable& table,
                                 Mode mode, Case letter_case,
                                 const ParallelOptions& options, TextSource& source,
                                 TextOutput& out) {
  const WordListTranslator translation(dict, table, mode, letter_case);
  // Without the fast table, words are looked up in the dictionary's own
  // index, which is built on first use and so not to be shared by threads.
  if (!table.usable()) {
    ParallelOptions one = options;
    one.threads = 1;
    return translate_in_parallel(translation, one, source, out);
  }
  return translate_in_parallel(translation, options, source, out);
}

Translated translate_in_parallel(const Translator& translation,
                                 const ParallelOptions& options, TextSource& source,
                                 TextOutput& out) {
  TextReader reader(source, Reads::fill, translation.ends_at_ctrl_z());
  if (options.threads <= 1)
    return translate_here(translation, options.last_line, reader, out);
  // A text that ends within two chunks is not worth the threads.
  const std::size_t size = 2 * std::max<std::size_t>(options.chunk_size, 1);
  std::unique_ptr<char[]> ahead;
  try {
    ahead = std::make_unique_for_overwrite<char[]>(size);
  } catch (const std::bad_alloc&) {
    return translate_here(translation, options.last_line, reader, out);
  }
  const std::size_t n = reader.fill({ahead.get(), size});
  reader.read_ahead({ahead.get(), n});
  // A run whose buffers or threads cannot be had gives way to one on half
  // as many threads, before it reads anything.
  for (std::size_t threads = options.threads; threads > 1 && !reader.ended();
       threads /= 2) {
    std::optional<Run> run;
    try {
      run.emplace(translation, options, threads, out);
    } catch (const std::bad_alloc&) {
      continue;
    }
    if (run->go(reader)) return {reader.status(), run->written()};
  }
  // Here only what was read ahead is given out: nothing else was read.
  return translate_here(translation, options.last_line, reader, out);
}

WordListTranslator::WordListTranslator(const Dictionary& dict,
                                       const TranslationTable& table, Mode mode,
                                       Case letter_case)
    : dict_(dict), table_(table), mode_(mode), case_(letter_case) {}

std::unique_ptr<Engine> WordListTranslator::engine(ByteSink& sink) const {
  return std::make_unique<StreamTranslator>(dict_, table_, mode_, case_, sink);
}

std::size_t WordListTranslator::cut_point(const char* p, std::size_t n) const {
  if (const void* lf = ::memrchr(p, '\n', n))
    return static_cast<std::size_t>(static_cast<const char*>(lf) - p) + 1;
  while (n > 0 && !is_separator(p[n - 1])) --n;
  return n;
}

std::size_t every_core_threads(std::size_t cpus) {
  return std::clamp<std::size_t>(cpus, 1, kMostDefaultThreads);
}

}  // namespace kez
