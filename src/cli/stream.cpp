#include "cli/stream.h"

#include <exception>

#include "core/translate.h"

namespace kez {
namespace {

/// Output is handed on in pieces of about this size.
constexpr std::size_t kOutputChunk = 1 << 16;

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
    : stdout_(std_out), stdin_reader_(*std_in.rdbuf()) {}

void StreamEnds::opnfl(const std::string& name) {
  if (name == "-") return;
  auto file = std::make_unique<std::filebuf>();
  if (file->open(name, std::ios::in | std::ios::binary) && readable(*file)) {
    infile_reader_.reset();
    infile_ = std::move(file);
    infile_reader_.emplace(*infile_);
    return;
  }
  failed_ = true;
  pending_.append("error - INPUT: ").append(name).append(" not opened\n");
  flush_output(true);
  infile_reader_.reset();
  infile_.reset();
}

void StreamEnds::opnout(const std::string& name) {
  if (name == "-") return;
  auto file = std::make_unique<std::filebuf>();
  if (file->open(name, std::ios::out | std::ios::trunc | std::ios::binary)) {
    close_output();
    outfile_ = std::move(file);
    outname_ = name;
    return;
  }
  failed_ = true;
  close_output();
  stdout_ << "error - OUTPUT: " << name << " not opened\n";
}

void StreamEnds::flush_output(bool all, bool sync) {
  if (!all && pending_.size() < kOutputChunk) return;
  if (outfile_) {
    if (!write_failed_) {
      auto n = static_cast<std::streamsize>(pending_.size());
      if (outfile_->sputn(pending_.data(), n) != n) write_failed_ = true;
      if (sync && outfile_->pubsync() != 0) write_failed_ = true;
    }
  } else {
    stdout_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    if (sync) stdout_.flush();
  }
  pending_.clear();
}

void StreamEnds::close_output() {
  if (!outfile_) return;
  flush_output(true);
  if (outfile_->pubsync() != 0) write_failed_ = true;
  if (!outfile_->close()) write_failed_ = true;
  outfile_.reset();
  if (write_failed_) {
    failed_ = true;
    stdout_ << "error - OUTPUT: " << outname_ << " not written\n";
  }
  write_failed_ = false;
}

void StreamEnds::transtream(const Dictionary& dict, int mode, int CASE) {
  LineReader& reader = infile_reader_ ? *infile_reader_ : stdin_reader_;
  if (!reader.at_end()) {
    bool newline = false;
    bool ended_by_newline = true;  // an empty input counts as ended by one
    for (;;) {
      // Before a read that may wait (a terminal, a pipe), show what is done.
      if (!reader.buffered()) flush_output(true, true);
      if (!reader.getline(line_, &newline)) break;
      ended_by_newline = newline;
      for_each_word(line_, [&](std::string_view word) {
        append_word(pending_, dict, word, mode, CASE);
      });
      pending_.push_back('\n');
      flush_output(false);
    }
    // The read that meets the end after a line feed (or in an empty input)
    // writes one more line break.
    if (ended_by_newline) pending_.push_back('\n');
    if (reader.error()) failed_ = true;
  }
  flush_output(true);
  infile_reader_.reset();
  infile_.reset();
  close_output();
}

}  // namespace kez
