#include "cli/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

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

/// True when the descriptors `a` and `b` are open on one regular file: the
/// same device and inode, so that two names linked to one file count.
/// Devices, pipes and terminals never are.
bool same_regular_file(int a, int b) {
  struct stat sa, sb;
  if (a < 0 || b < 0 || ::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  return S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode) && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

/// Empties the file open on `fd` when it is a regular file. Returns false
/// when that fails.
bool empty_regular_file(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  return !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) == 0;
}

/// The descriptor under a standard stream's buffer, or -1 when it has none.
int descriptor_of(std::streambuf* buf) {
  if (auto* in = dynamic_cast<FdInBuf*>(buf)) return in->fd();
  if (auto* out = dynamic_cast<FdOutBuf*>(buf)) return out->fd();
  return -1;
}

/// The length of the dictionary's longest text: no longer word can match.
std::size_t longest_text(const Dictionary& dict) {
  std::size_t longest = 0;
  for (const vocent& p : dict.voc())
    longest = std::max({longest, p.eng.size(), p.gal.size()});
  return longest;
}

/// The index of the word kept with a standard stream by `mark_lost_output`.
int lost_output_index() {
  static const int index = std::ios_base::xalloc();
  return index;
}

}  // namespace

void mark_lost_output(std::ostream& out) {
  out.iword(lost_output_index()) = 1;
}

bool lost_output(std::ostream& out) {
  return !out || out.iword(lost_output_index()) != 0;
}

StreamEnds::StreamEnds(std::istream& std_in, std::ostream& std_out, std::ostream& std_err)
    : stdout_(std_out), stdin_(*std_in.rdbuf()), stderr_(std_err) {}

StreamEnds::~StreamEnds() {
  finish();
}

void StreamEnds::emit(std::string_view text) {
  if (outfile_) {
    outfile_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
  } else {
    stdout_.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
}

void StreamEnds::say_error(std::string_view text) {
  stdout_.flush();
  stderr_.write(text.data(), static_cast<std::streamsize>(text.size()));
  stderr_.flush();
}

void StreamEnds::opnfl(const std::string& name) {
  infile_.reset();
  inname_ = name;
  in_missing_ = false;
  if (name == "-") return;
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    auto file = std::make_unique<FdInBuf>(fd, true, 4096);
    if (readable(*file)) {
      infile_ = std::move(file);
      return;
    }
  }
  in_missing_ = true;
}

void StreamEnds::opnout(const std::string& name) {
  if (name == "-") return;
  // Not emptied yet: it may turn out to be the input of the translation.
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  give_up_output();
  if (fd >= 0) {
    outfile_ = std::make_unique<FdOutBuf>(fd, true);
    outname_ = name;
    return;
  }
  failed_ = true;
  stdout_ << "error - OUTPUT: " << name << " not opened\n";
}

bool StreamEnds::take_up() {
  const int in_fd = infile_ ? infile_->fd() : descriptor_of(&stdin_);
  std::string to_stdout;  // what standard output is to show first
  if (outfile_) {
    if (same_regular_file(outfile_->fd(), in_fd)) {
      to_stdout = "error - OUTPUT: " + outname_ + " is the input file\n";
      outfile_->close();  // nothing was written to it
      outfile_.reset();
      failed_ = true;
    } else if (!empty_regular_file(outfile_->fd())) {
      to_stdout = "error - OUTPUT: " + outname_ + " not opened\n";
      outfile_->close();
      outfile_.reset();
      failed_ = true;
    }
  }
  std::string to_output;  // what the output is to show before the translation
  if (in_missing_) {
    to_output = "error - INPUT: " + inname_ + " not opened\n";
    failed_ = true;
  }
  if (!outfile_ && same_regular_file(descriptor_of(stdout_.rdbuf()), in_fd)) {
    // Standard output is the input: what it took would be read again.
    say_error(to_stdout + to_output + "error - INPUT: " + inname_ +
              " is the output file\n");
    failed_ = true;
    return false;
  }
  stdout_ << to_stdout;
  emit(to_output);
  return true;
}

void StreamEnds::give_up_output() {
  if (!outfile_) return;
  bool ok = empty_regular_file(outfile_->fd());
  ok = outfile_->close() && ok;
  outfile_.reset();
  if (!ok) {
    failed_ = true;
    stdout_ << "error - OUTPUT: " << outname_ << " not written\n";
  }
}

void StreamEnds::finish() {
  give_up_output();
}

void StreamEnds::close_output() {
  if (!outfile_) return;
  bool ok = outfile_->close() && !output_cut_;
  outfile_.reset();
  output_cut_ = false;
  if (!ok) {
    failed_ = true;
    stdout_ << "error - OUTPUT: " << outname_ << " not written\n";
  }
}

void StreamEnds::release() {
  std::vector<char>().swap(in_);
  std::vector<char>().swap(out_);
  out_at_ = nullptr;
  table_ = TranslationTable();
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

void StreamEnds::put_raw(const char* p, std::size_t n) {
  if (static_cast<std::size_t>(out_.data() + out_.size() - out_at_) >= n) {
    std::memcpy(out_at_, p, n);
    out_at_ += n;
    return;
  }
  flush_output(false);
  emit({p, n});
}

void StreamEnds::put_long(const char* p, std::size_t n, bool& held_cr) {
  if (n == 0) return;
  if (held_cr) put_raw("\r", 1);
  held_cr = p[n - 1] == '\r';
  put_raw(p, n - held_cr);
}

void StreamEnds::translate(const Dictionary& dict, int mode, int CASE) {
  const bool from_stdin = !infile_;
  if (from_stdin && stdin_ended_) return;
  input_ended_ = false;
  read_failed_ = false;
  in_.assign(kFront + kChunk + kPadding, '\0');
  out_.resize(kChunk);
  out_at_ = out_.data();
  table_.build(dict, mode, CASE);
  // A word longer than this cannot match, even once a carriage return
  // before a line feed is taken off it.
  const std::size_t hold_limit = longest_text(dict) + 1;
  auto block = CASE ? &StreamEnds::translate_block<false, PlainClassifier>
                    : &StreamEnds::translate_block<true, PlainClassifier>;
#if defined(KEZ_HAVE_AVX2)
  if (__builtin_cpu_supports("avx2")) {
    block = CASE ? &StreamEnds::translate_block<false, Avx2Classifier>
                 : &StreamEnds::translate_block<true, Avx2Classifier>;
  }
#endif
  std::size_t keep = 0;    // bytes of a word cut by the end of the last read
  bool long_word = false;  // a word too long to match is going out as it comes
  bool held_cr = false;    // its last byte so far is a carriage return, not yet out
  for (;;) {
    // Show what is done before a read that may wait (a terminal, a pipe),
    // and all that the run printed before, when that read is of standard
    // input.
    flush_output(true);
    if (from_stdin) stdout_.flush();
    // Once the output takes nothing more, reading on would be in vain (and
    // endless on an endless input).
    if (outfile_ ? outfile_->failed() : !stdout_) break;
    const std::size_t n = fill(keep);
    const std::size_t len = keep + n;
    char* text = in_.data() + kFront;
    std::memset(text + len, 0, kPadding);
    std::size_t from = 0;  // where the words still to translate start
    if (long_word) {
      // Nothing is kept meanwhile: the new bytes go on with the word up to
      // the first separator.
      while (from < n && !is_separator(text[from])) ++from;
      put_long(text, from, held_cr);
      if (from == n && n != 0) continue;
      // The word ends. A carriage return directly before a line feed is no
      // part of it; at the very end of the text it stays.
      if (held_cr && !(from < n && text[from] == '\n')) put_raw("\r", 1);
      put_raw("] ", 2);
      long_word = held_cr = false;
    }
    if (n == 0) {
      (this->*block)(text + from, text + len, dict, mode);
      break;
    }
    // Translate up to the last separator; the word after it may go on.
    // The kept bytes hold none, so only the new ones are searched: a long
    // word that comes in small pieces costs no more than a short one.
    const std::size_t searched = std::max(keep, from);
    std::size_t cut = len;
    while (cut > searched && !is_separator(text[cut - 1])) --cut;
    if (cut == keep) cut = 0;
    (this->*block)(text + from, text + cut, dict, mode);
    keep = len - cut;
    if (keep > hold_limit) {
      put_raw("[", 1);
      put_long(text + cut, keep, held_cr);
      long_word = true;
      keep = 0;
    } else if (cut) {
      std::memmove(text, text + cut, keep);
    }
  }
  // One line break ends the last line, or stands for the end of the input.
  out_at_ = reserve_output(out_at_, 1);
  *out_at_++ = '\n';
  flush_output(false);
  if (read_failed_) failed_ = true;
  if (from_stdin) stdin_ended_ = true;
}

void StreamEnds::transtream(const Dictionary& dict, int mode, int CASE) {
  if (take_up()) {
    try {
      translate(dict, mode, CASE);
    } catch (const std::bad_alloc&) {
      // Nothing more can be held: the translation stops where it is, and
      // what it left is reported as not written.
      failed_ = true;
      if (outfile_) {
        output_cut_ = true;
      } else {
        mark_lost_output(stdout_);
      }
    }
    release();
  }
  infile_.reset();
  inname_ = "-";
  in_missing_ = false;
  close_output();
}

}  // namespace kez
