#include "cli/stream.h"

#include <algorithm>
#include <cerrno>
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

void StreamInput::open(FileSystem& files, const std::string& name) {
  reset();
  name_ = name;
  if (name == "-") return;
  std::unique_ptr<ReadFile> file;
  std::string first(kProbeSize, '\0');
  std::size_t got = 0;
  if (files.open_read(name, file).ok() && file->read(first, got).ok()) {
    first.resize(got);
    file_ = std::move(file);
    held_ = std::move(first);
    return;
  }
  missing_ = true;
}

void StreamInput::reset() {
  file_.reset();
  held_.clear();
  name_ = "-";
  missing_ = false;
}

std::optional<FileInfo> StreamInput::identity() {
  return file_info(file_ ? *file_ : stdin_);
}

Status StreamInput::read(std::span<char> room, std::size_t& got) {
  if (file_ && !held_.empty()) {
    got = std::min(room.size(), held_.size());
    std::memcpy(room.data(), held_.data(), got);
    held_.erase(0, got);
    return {};
  }
  return (file_ ? *file_ : stdin_).read(room, got);
}

void StreamOutput::take(std::unique_ptr<WriteFile> file, const std::string& name) {
  file_ = std::move(file);
  name_ = name;
  failure_ = {};
}

std::optional<FileInfo> StreamOutput::identity() {
  return file_info(file_ ? *file_ : stdout_file_);
}

void StreamOutput::emit(std::string_view text) {
  if (!file_) {
    stdout_.write(text.data(), static_cast<std::streamsize>(text.size()));
  } else if (failure_.ok() && !text.empty()) {
    failure_ = file_->write(text);
  }
}

Status StreamOutput::takes_more() const {
  if (file_) return failure_;
  return stdout_ ? Status() : Status::error(EIO);
}

Status StreamOutput::write(std::string_view bytes) {
  emit(bytes);
  return takes_more();
}

Status StreamOutput::flush() {
  // The output file is written as the engine hands its text on.
  if (!file_ || flush_stdout_) stdout_.flush();
  return takes_more();
}

void StreamOutput::cut_short() {
  if (file_) {
    cut_ = true;
  } else {
    mark_lost_output(stdout_);
  }
}

void StreamOutput::drop() {
  (void)file_->close();  // nothing was written to it
  file_.reset();
}

bool StreamOutput::give_up() {
  bool ok = file_->empty().ok();
  ok = file_->close().ok() && ok;
  file_.reset();
  return ok;
}

bool StreamOutput::close() {
  const bool ok = file_->close().ok() && failure_.ok() && !cut_;
  file_.reset();
  cut_ = false;
  return ok;
}

StreamEnds::StreamEnds(FileSystem& files, const StandardStreams& streams,
                       std::size_t cpus)
    : files_(files),
      stdout_(streams.out),
      stderr_(streams.err),
      input_(streams.in),
      output_(streams.out, streams.out_file),
      parallel_{.threads = every_core_threads(cpus)} {}

StreamEnds::~StreamEnds() {
  finish();
}

void StreamEnds::say_error(std::string_view text) {
  stdout_.flush();
  stderr_.write(text.data(), static_cast<std::streamsize>(text.size()));
  stderr_.flush();
}

void StreamEnds::report_output(const std::string& name, std::string_view problem) {
  failed_ = true;
  stdout_ << output_error_text(name, problem);
}

void StreamEnds::open_input(const std::string& name) {
  input_.open(files_, name);
}

void StreamEnds::open_output(const std::string& name) {
  if (name == "-") return;
  // Not emptied yet: it may turn out to be the input of the translation.
  std::unique_ptr<WriteFile> file;
  const Status opened = files_.open_write(name, file, Create::if_missing);
  give_up_output();
  if (opened.ok()) {
    output_.take(std::move(file), name);
  } else {
    report_output(name, "not opened");
  }
}

bool StreamEnds::take_up() {
  const std::optional<FileInfo> input = input_.identity();
  std::string to_stdout;  // what standard output is to show first
  if (output_.to_file()) {
    const char* problem = nullptr;
    if (same_regular_file(output_.identity(), input)) {
      problem = "is the input file";
    } else if (!output_.empty().ok()) {
      problem = "not opened";
    }
    if (problem) {
      to_stdout = output_error_text(output_.name(), problem);
      output_.drop();
      failed_ = true;
    }
  }
  std::string to_output;  // what the output is to show before the translation
  if (input_.missing()) {
    to_output = input_error_text(input_.name(), "not opened");
    failed_ = true;
  }
  if (!output_.to_file() && same_regular_file(output_.identity(), input)) {
    // Standard output is the input: what it took would be read again.
    say_error(to_stdout + to_output +
              input_error_text(input_.name(), "is the output file"));
    failed_ = true;
    return false;
  }
  stdout_ << to_stdout;
  output_.emit(to_output);
  return true;
}

void StreamEnds::give_up_output() {
  if (output_.to_file()) {
    const std::string name = output_.name();
    if (!output_.give_up()) report_output(name, "not written");
  }
}

void StreamEnds::finish() {
  give_up_output();
}

bool StreamEnds::on_threads() {
  if (input_.from_stdin() || parallel_.threads <= 1) return false;
  const std::optional<FileInfo> info = input_.identity();
  return info && info->regular();
}

void StreamEnds::translate(const Dictionary& dict, Mode mode, Case letter_case) {
  const bool from_stdin = input_.from_stdin();
  if (from_stdin && input_.stdin_ended()) return;
  Translated translated;
  if (on_threads()) {
    translated =
        translate_in_parallel(dict, mode, letter_case, parallel_, input_, output_);
  } else {
    // Before a read that may wait (a terminal, a pipe), what is done shows,
    // and, when that read is of standard input, all that the run printed
    // before. Once the output takes nothing more, reading on would be in
    // vain (and endless on an endless input).
    output_.set_flush_stdout(from_stdin);
    OutputSink sink(output_);
    StreamTranslator engine(dict, mode, letter_case, sink);
    TextReader text(input_, Reads::as_they_come);
    translated = pump(engine, sink, text, LastLine::break_always);
  }
  // A failed write to an output file is reported when the file is closed.
  if (!translated.read.ok()) {
    failed_ = true;
    if (from_stdin) say_error(standard_input_error_text());
  }
  if (from_stdin) input_.end_stdin();
}

void StreamEnds::translate_stream(const Dictionary& dict, Mode mode, Case letter_case) {
  if (take_up()) {
    try {
      translate(dict, mode, letter_case);
    } catch (const std::bad_alloc&) {
      // Nothing more can be held: the translation stops where it is, and
      // what it left is reported as not written.
      failed_ = true;
      output_.cut_short();
    }
  }
  input_.reset();
  if (output_.to_file()) {
    const std::string name = output_.name();
    if (!output_.close()) report_output(name, "not written");
  }
}

}  // namespace kez
