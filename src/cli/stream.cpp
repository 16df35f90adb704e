#include "cli/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "core/engine/stream_translator.h"

namespace kez {
namespace {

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

void StreamEnds::open_input(const std::string& name) {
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

void StreamEnds::open_output(const std::string& name) {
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

std::size_t StreamEnds::fill(std::span<char> room, TextDecoder& text) {
  if (input_ended_) return 0;
  std::streambuf& src = infile_ ? static_cast<std::streambuf&>(*infile_) : stdin_;
  std::size_t n = 0;
  try {
    if (auto* fd = dynamic_cast<FdInBuf*>(&src)) {
      n = fd->read_some(room.data(), room.size());  // straight from the descriptor
    } else if (src.sgetc() != std::streambuf::traits_type::eof()) {
      // Only what the buffer holds, so that a terminal or pipe never waits
      // for more than it has.
      std::streamsize want = std::max<std::streamsize>(src.in_avail(), 1);
      want = std::min(want, static_cast<std::streamsize>(room.size()));
      n = static_cast<std::size_t>(src.sgetn(room.data(), want));
    }
  } catch (const std::exception&) {
    read_failed_ = true;
    n = 0;
  }
  n = text.take({room.data(), n}).size();
  if (n == 0 || text.ended()) input_ended_ = true;
  return n;
}

void StreamEnds::sync_output() {
  if (outfile_) {
    outfile_->pubsync();
  } else {
    stdout_.flush();
  }
}

void StreamEnds::translate(const Dictionary& dict, Mode mode, Case letter_case) {
  const bool from_stdin = !infile_;
  if (from_stdin && stdin_ended_) return;
  input_ended_ = false;
  read_failed_ = false;
  struct Output final : ByteSink {
    StreamEnds& ends;
    explicit Output(StreamEnds& e) : ends(e) {}
    void write(std::string_view bytes) override { ends.emit(bytes); }
  } output(*this);
  TextDecoder text;
  StreamTranslator engine(dict, mode, letter_case, output);
  for (;;) {
    // Show what is done before a read that may wait (a terminal, a pipe),
    // and all that the run printed before, when that read is of standard
    // input.
    engine.flush();
    sync_output();
    if (from_stdin) stdout_.flush();
    // Once the output takes nothing more, reading on would be in vain (and
    // endless on an endless input).
    if (outfile_ ? outfile_->failed() : !stdout_) {
      engine.cut_short();
      break;
    }
    const std::size_t n = fill(engine.input_space(), text);
    if (n == 0) {
      engine.finish();
      break;
    }
    engine.commit(n);
  }
  if (read_failed_) failed_ = true;
  if (from_stdin) stdin_ended_ = true;
}

void StreamEnds::translate_stream(const Dictionary& dict, Mode mode, Case letter_case) {
  if (take_up()) {
    try {
      translate(dict, mode, letter_case);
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
  }
  infile_.reset();
  inname_ = "-";
  in_missing_ = false;
  close_output();
}

}  // namespace kez
