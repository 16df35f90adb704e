#include "cli/stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <exception>

#include "core/line_reader.h"
#include "core/lookup.h"
#include "core/translate.h"
#include "core/translation_table.h"
#include "core/word_index.h"
#include "core/word_scan.h"

namespace kez {
namespace {

/// Input is read, and output handed on, in pieces of about this size.
constexpr std::size_t kChunk = 64 * 1024;
/// Readable bytes kept after the input, and before it, for the word
/// scanner's wide loads.
constexpr std::size_t kPadding = 64;
constexpr std::size_t kFront = 16;

/// True when the stream buffer yields a first byte or an orderly end of
/// file; false when reading fails at once (a directory, say).
bool readable(std::streambuf& buf) {
  try {
    buf.sgetc();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

StreamEnds::StreamEnds(std::istream& std_in, std::ostream& std_out)
    : stdout_(std_out), stdin_(*std_in.rdbuf()) {}

void StreamEnds::emit(std::string_view text) {
  if (outfile_) {
    outfile_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
  } else {
    stdout_.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
}

void StreamEnds::opnfl(const std::string& name) {
  if (name == "-") return;
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    auto file = std::make_unique<FdInBuf>(fd, true, 4096);
    if (readable(*file)) {
      infile_ = std::move(file);
      return;
    }
  }
  failed_ = true;
  infile_.reset();
  emit("error - INPUT: " + name + " not opened\n");
}

void StreamEnds::opnout(const std::string& name) {
  if (name == "-") return;
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  close_output();
  if (fd >= 0) {
    outfile_ = std::make_unique<FdOutBuf>(fd, true);
    outname_ = name;
    return;
  }
  failed_ = true;
  stdout_ << "error - OUTPUT: " << name << " not opened\n";
}

void StreamEnds::close_output() {
  if (!outfile_) return;
  bool ok = outfile_->close();
  outfile_.reset();
  if (!ok) {
    failed_ = true;
    stdout_ << "error - OUTPUT: " << outname_ << " not written\n";
  }
}

std::size_t StreamEnds::fill(std::size_t keep) {
  if (input_ended_) return 0;
  // A word longer than the buffer makes the buffer grow.
  if (in_.size() - kFront - kPadding - keep < kChunk / 2) in_.resize(in_.size() * 2);
  std::streambuf& src = infile_ ? static_cast<std::streambuf&>(*infile_) : stdin_;
  char* dst = in_.data() + kFront + keep;
  const std::size_t room = in_.size() - kFront - kPadding - keep;
  std::size_t n = 0;
  try {
    if (auto* fd = dynamic_cast<FdInBuf*>(&src)) {
      n = fd->read_some(dst, room);  // straight from the descriptor
    } else if (src.sgetc() != std::streambuf::traits_type::eof()) {
      // Only what the buffer holds, so that a terminal or pipe never waits
      // for more than it has.
      std::streamsize want = std::max<std::streamsize>(src.in_avail(), 1);
      want = std::min(want, static_cast<std::streamsize>(room));
      n = static_cast<std::size_t>(src.sgetn(dst, want));
    }
  } catch (const std::exception&) {
    read_failed_ = true;
    n = 0;
  }
  if (n == 0) {
    input_ended_ = true;
    return 0;
  }
  // Ctrl-Z ends the text: keep what stands before it and read no further.
  if (const void* z = std::memchr(dst, kEndOfText, n)) {
    n = static_cast<std::size_t>(static_cast<const char*>(z) - dst);
    input_ended_ = true;
  }
  return n;
}

void StreamEnds::flush_output(bool sync) {
  const auto n = static_cast<std::streamsize>(out_at_ - out_.data());
  if (outfile_) {
    if (n) outfile_->sputn(out_.data(), n);
    if (sync) outfile_->pubsync();
  } else {
    if (n) stdout_.write(out_.data(), n);
    if (sync) stdout_.flush();
  }
  out_at_ = out_.data();
}

char* StreamEnds::reserve_output(char* at, std::size_t n) {
  if (static_cast<std::size_t>(out_.data() + out_.size() - at) >= n) return at;
  out_at_ = at;
  flush_output(false);
  if (out_.size() < n) {
    out_.resize(n);
    out_at_ = out_.data();
  }
  return out_at_;
}

template <bool Fold>
char* StreamEnds::put_careful(char* o, std::string_view word, const Dictionary& dict,
                              int mode) {
  if (!table_.usable()) {
    const Translation t = translate_word(dict, word, mode, Fold ? 0 : 1);
    o = reserve_output(o, t.text.size() + 3);
    return put_word(o, t);
  }
  std::uint64_t prefix = load_prefix8(word.data(), word.size());
  if (Fold) prefix = fold8(prefix);
  if (const TranslationTable::Entry* e = table_.find(word.data(), word.size(), prefix)) {
    const std::string_view text = table_.text(*e);  // already finished
    o = reserve_output(o, text.size());
    std::memcpy(o, text.data(), text.size());
    return o + text.size();
  }
  o = reserve_output(o, word.size() + 3);
  return put_word(o, Translation{Translation::kMissed, word});
}

template <bool Fold, class Classifier>
void StreamEnds::translate_block(const char* p, const char* end, const Dictionary& dict,
                                 int mode) {
  // Short words with short texts go out by fixed 16-byte copies while this
  // much room is left; anything else takes the careful way.
  constexpr std::size_t kFastRoom = 64;
  char* o = out_at_;
  char* fast_limit = out_.data() + out_.size() - kFastRoom;
  const TranslationTable::Finder table = table_.finder();
  const bool usable = table_.usable();

  auto careful = [&](const char* w, std::size_t n) {
    o = put_careful<Fold>(o, {w, n}, dict, mode);
    fast_limit = out_.data() + out_.size() - kFastRoom;
  };
  auto on_newline = [&]() KEZ_ALWAYS_INLINE_LAMBDA {
    if (o >= fast_limit) {
      o = reserve_output(o, kFastRoom);
      fast_limit = out_.data() + out_.size() - kFastRoom;
    }
    *o++ = '\n';
  };
  auto on_word = [&](const char* w, std::size_t n,
                     bool newline) KEZ_ALWAYS_INLINE_LAMBDA {
    // A carriage return directly before a line feed is no part of the text.
    if (newline && w[n - 1] == '\r' && --n == 0) return on_newline();
    const TranslationTable::Entry* e = nullptr;
    if (n <= 16 && o < fast_limit && usable) {
      std::uint64_t prefix = load_prefix8(w, n);
      if (Fold) prefix = fold8(prefix);
      e = &table.entries[table.probe(w, n, prefix)];
    }
    if (e && e->text_size != TranslationTable::kFar) {
      if (e->size != 0) {
        std::memcpy(o, e->text, 16);  // the finished text, and bytes past it
        o += e->text_size;
      } else {
        o[0] = '[';
        std::memcpy(o + 1, w, 16);
        o[n + 1] = ']';
        o[n + 2] = ' ';
        o += n + 3;
      }
    } else {
      careful(w, n);
    }
    if (newline) on_newline();
  };
  scan_words<Classifier>(p, end, on_word, on_newline);
  out_at_ = o;
}

void StreamEnds::transtream(const Dictionary& dict, int mode, int CASE) {
  const bool from_stdin = !infile_;
  if (!(from_stdin && stdin_ended_)) {
    input_ended_ = false;
    read_failed_ = false;
    in_.assign(kFront + kChunk + kPadding, '\0');
    out_.resize(kChunk);
    out_at_ = out_.data();
    table_.build(dict, mode, CASE);
    auto block = CASE ? &StreamEnds::translate_block<false, PlainClassifier>
                      : &StreamEnds::translate_block<true, PlainClassifier>;
#if defined(KEZ_HAVE_AVX2)
    if (__builtin_cpu_supports("avx2")) {
      block = CASE ? &StreamEnds::translate_block<false, Avx2Classifier>
                   : &StreamEnds::translate_block<true, Avx2Classifier>;
    }
#endif
    std::size_t keep = 0;  // bytes of a word cut by the end of the last read
    for (;;) {
      // Show what is done before a read that may wait (a terminal, a pipe).
      flush_output(true);
      // Once the output takes nothing more, reading on would be in vain (and
      // endless on an endless input).
      if (outfile_ ? outfile_->failed() : !stdout_) break;
      const std::size_t n = fill(keep);
      const std::size_t len = keep + n;
      char* text = in_.data() + kFront;
      std::memset(text + len, 0, kPadding);
      if (n == 0) {
        (this->*block)(text, text + len, dict, mode);
        break;
      }
      // Translate up to the last separator; the word after it may go on.
      // The kept bytes hold none, so only the new ones are searched: a long
      // word that comes in small pieces costs no more than a short one.
      std::size_t cut = len;
      while (cut > keep && !is_separator(text[cut - 1])) --cut;
      if (cut == keep) cut = 0;
      (this->*block)(text, text + cut, dict, mode);
      keep = len - cut;
      if (cut) std::memmove(text, text + cut, keep);
    }
    // One line break ends the last line, or stands for the end of the input.
    out_at_ = reserve_output(out_at_, 1);
    *out_at_++ = '\n';
    flush_output(false);
    if (read_failed_) failed_ = true;
    if (from_stdin) stdin_ended_ = true;
    in_ = {};
    out_ = {};
    out_at_ = nullptr;
    table_ = {};
  }
  infile_.reset();
  close_output();
}

}  // namespace kez
