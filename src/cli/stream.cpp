#include "cli/stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "core/engine/pump.h"
#include "core/engine/stream_translator.h"
#include "texts/texts.h"

namespace kez {
namespace {

/// Bytes of an input file read when it is opened, to tell a file that can
/// be read from one that only opens (a directory, say).
constexpr std::size_t kProbeSize = 4096;

/// The identity of an open file, when it can be had.
template <class File>
std::optional<FileInfo> file_info(File& file) {
  FileInfo info;
  if (!file.info(info).ok()) return std::nullopt;
  return info;
}

/// As `same_regular_file`, for identities that may be unknown (then never).
bool same_regular_file(const std::optional<FileInfo>& a,
                       const std::optional<FileInfo>& b) {
  return a && b && same_regular_file(*a, *b);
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

StreamEnds::StreamEnds(FileSystem& files, const StandardStreams& streams,
                       std::size_t cpus)
    : files_(files),
      stdout_(streams.out),
      stdout_file_(streams.out_file),
      stdin_(streams.in),
      stderr_(streams.err),
      parallel_{.threads = every_core_threads(cpus)} {}

StreamEnds::~StreamEnds() {
  finish();
}

void StreamEnds::write_output_file(std::string_view bytes) {
  if (out_failed_ || bytes.empty()) return;
  if (!outfile_->write(bytes).ok()) out_failed_ = true;
}

void StreamEnds::emit(std::string_view text) {
  if (outfile_) {
    write_output_file(text);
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
  in_held_.clear();
  inname_ = name;
  in_missing_ = false;
  if (name == "-") return;
  std::unique_ptr<ReadFile> file;
  std::string first(kProbeSize, '\0');
  std::size_t got = 0;
  if (files_.open_read(name, file).ok() && file->read(first, got).ok()) {
    first.resize(got);
    infile_ = std::move(file);
    in_held_ = std::move(first);
    return;
  }
  in_missing_ = true;
}

void StreamEnds::open_output(const std::string& name) {
  if (name == "-") return;
  // Not emptied yet: it may turn out to be the input of the translation.
  std::unique_ptr<WriteFile> file;
  const Status opened = files_.open_write(name, file, Create::if_missing);
  give_up_output();
  if (opened.ok()) {
    outfile_ = std::move(file);
    outname_ = name;
    out_failed_ = false;
    return;
  }
  failed_ = true;
  stdout_ << output_error_text(name, "not opened");
}

bool StreamEnds::take_up() {
  const std::optional<FileInfo> input = file_info(infile_ ? *infile_ : stdin_);
  std::string to_stdout;  // what standard output is to show first
  if (outfile_) {
    if (same_regular_file(file_info(*outfile_), input)) {
      to_stdout = output_error_text(outname_, "is the input file");
      (void)outfile_->close();  // nothing was written to it
      outfile_.reset();
      failed_ = true;
    } else if (!outfile_->empty().ok()) {
      to_stdout = output_error_text(outname_, "not opened");
      (void)outfile_->close();
      outfile_.reset();
      failed_ = true;
    }
  }
  std::string to_output;  // what the output is to show before the translation
  if (in_missing_) {
    to_output = input_error_text(inname_, "not opened");
    failed_ = true;
  }
  if (!outfile_ && same_regular_file(file_info(stdout_file_), input)) {
    // Standard output is the input: what it took would be read again.
    say_error(to_stdout + to_output + input_error_text(inname_, "is the output file"));
    failed_ = true;
    return false;
  }
  stdout_ << to_stdout;
  emit(to_output);
  return true;
}

void StreamEnds::give_up_output() {
  if (!outfile_) return;
  bool ok = outfile_->empty().ok();
  ok = outfile_->close().ok() && ok;
  outfile_.reset();
  if (!ok) {
    failed_ = true;
    stdout_ << output_error_text(outname_, "not written");
  }
}

void StreamEnds::finish() {
  give_up_output();
}

void StreamEnds::close_output() {
  if (!outfile_) return;
  bool ok = outfile_->close().ok() && !out_failed_ && !output_cut_;
  outfile_.reset();
  output_cut_ = false;
  if (!ok) {
    failed_ = true;
    stdout_ << output_error_text(outname_, "not written");
  }
}

std::size_t StreamEnds::read_input(std::span<char> room) {
  if (infile_ && !in_held_.empty()) {
    const std::size_t n = std::min(room.size(), in_held_.size());
    std::memcpy(room.data(), in_held_.data(), n);
    in_held_.erase(0, n);
    return n;
  }
  // One read, so that a terminal or pipe never waits for more than it has.
  std::size_t got = 0;
  if (!(infile_ ? *infile_ : stdin_).read(room, got).ok()) {
    read_failed_ = true;
    return 0;
  }
  return got;
}

void StreamEnds::translate(const Dictionary& dict, Mode mode, Case letter_case) {
  const bool from_stdin = !infile_;
  if (from_stdin && stdin_ended_) return;
  read_failed_ = false;
  struct Source final : TextSource {
    StreamEnds& ends;
    explicit Source(StreamEnds& e) : ends(e) {}
    std::size_t read(std::span<char> room) override { return ends.read_input(room); }
  } source(*this);
  struct Output final : TextOutput {
    StreamEnds& ends;
    bool from_stdin;
    Output(StreamEnds& e, bool stdin_input) : ends(e), from_stdin(stdin_input) {}
    bool write(std::string_view bytes) override {
      ends.emit(bytes);
      return ends.output_takes_more();
    }
    // Before a read that may wait (a terminal, a pipe): what is done shows,
    // and when that read is of standard input, all that the run printed
    // before. Once the output takes nothing more, reading on would be in
    // vain (and endless on an endless input).
    bool flush() override {
      if (!ends.outfile_ || from_stdin) ends.stdout_.flush();
      return ends.output_takes_more();
    }
  } output(*this, from_stdin);
  std::optional<FileInfo> info;
  if (!from_stdin && parallel_.threads > 1) info = file_info(*infile_);
  if (info && info->regular()) {
    translate_in_parallel(dict, mode, letter_case, parallel_, source, output);
  } else {
    OutputSink sink(output);
    StreamTranslator engine(dict, mode, letter_case, sink);
    TextReader text(source, Reads::as_they_come);
    pump(engine, sink, text, LastLine::break_always);
  }
  if (read_failed_) {
    failed_ = true;
    if (from_stdin) say_error(standard_input_error_text());
  }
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
  in_held_.clear();
  inname_ = "-";
  in_missing_ = false;
  close_output();
}

}  // namespace kez
