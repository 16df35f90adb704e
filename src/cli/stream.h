// Stream translation: opening the files of "-i" and "-o", the messages about
// them, and pumping their bytes through the engine (core/engine).
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "core/ascii_case.h"
#include "core/dictionary.h"
#include "core/direction.h"
#include "core/engine/parallel_translator.h"
#include "platform/file_system.h"

namespace kez {

/// kez's standard streams as stream translation uses them: standard input
/// as a file, which translations of "-" read; standard output's text stream
/// `out`, which writes the file `out_file` through its buffer (standard
/// output is known by that file); and the error stream.
struct StandardStreams {
  ReadFile& in;
  WriteFile& out_file;
  std::ostream& out;
  std::ostream& err;
};

/// The input end of stream translation: a named file, opened and read
/// ahead a little, or standard input. Chooses the file and reads it; says
/// nothing.
class StreamInput final : public TextSource {
 public:
  /// Standard input, `std_in`, which must outlive the end.
  explicit StreamInput(ReadFile& std_in) : stdin_(std_in) {}

  /// Chooses the file `name` on `files`, or standard input for "-". A file
  /// that cannot be opened, or whose first bytes cannot be read, leaves
  /// standard input to stand in for it, and `missing` true.
  void open(FileSystem& files, const std::string& name);
  /// Back to standard input, as chosen by "-".
  void reset();

  /// The name the input was chosen by ("-" for standard input).
  const std::string& name() const { return name_; }
  /// True when the named file could not be opened or read.
  bool missing() const { return missing_; }
  /// True when standard input is read (chosen, or standing in).
  bool from_stdin() const { return !file_; }
  /// True once a translation of standard input has ended it: it is never
  /// read again.
  bool stdin_ended() const { return stdin_ended_; }
  void end_stdin() { stdin_ended_ = true; }
  /// What the file read is, when that can be had.
  std::optional<FileInfo> identity();

  /// The bytes read ahead first, then one read of the file, so that a
  /// terminal or pipe never waits for more than it has.
  Status read(std::span<char> room, std::size_t& got) override;

 private:
  ReadFile& stdin_;
  std::unique_ptr<ReadFile> file_;  // the input file, when not standard input
  std::string held_;                // its first bytes, read when it was opened
  std::string name_ = "-";
  bool missing_ = false;
  bool stdin_ended_ = false;
};

/// The output end of stream translation: a named file, or standard output's
/// text stream. Chooses the file and writes it; says nothing.
class StreamOutput final : public TextOutput {
 public:
  /// Standard output: the text stream `std_out` over the file
  /// `std_out_file`; both must outlive the end.
  StreamOutput(std::ostream& std_out, WriteFile& std_out_file)
      : stdout_(std_out), stdout_file_(std_out_file) {}

  /// Makes `file`, opened by the name `name`, the output, in place of an
  /// earlier one (which the caller gave up first).
  void take(std::unique_ptr<WriteFile> file, const std::string& name);
  /// True when a named file is the output.
  bool to_file() const { return file_ != nullptr; }
  /// The name of the output file.
  const std::string& name() const { return name_; }
  /// What the output file is, or standard output's when there is none.
  std::optional<FileInfo> identity();
  /// Empties the output file (when it is a regular file) before anything
  /// is written to it.
  Status empty() { return file_->empty(); }

  /// Writes `text` on the output; after a failed write to the file, nothing.
  void emit(std::string_view text);
  /// As `emit`; fails once the output takes nothing more.
  Status write(std::string_view bytes) override;
  /// Flushes standard output when it is the output, or always after
  /// `set_flush_stdout(true)` (before a read of standard input); fails once
  /// the output takes nothing more.
  Status flush() override;
  /// Whether `flush` flushes standard output whatever the output is.
  void set_flush_stdout(bool always) { flush_stdout_ = always; }
  /// Done while the current output takes more; else how it failed (for
  /// standard output's text stream, which keeps no error number, EIO).
  Status takes_more() const;
  /// Marks the translation to the output as cut short: it lost text.
  void cut_short();

  /// Closes the output file, if any, untouched; standard output serves.
  void drop();
  /// Empties the output file and closes it: one that no translation took.
  /// False when either failed.
  bool give_up();
  /// Closes the output file after its translation. False when a write or
  /// the close failed, or the translation was cut short.
  bool close();

 private:
  std::ostream& stdout_;
  WriteFile& stdout_file_;
  std::unique_ptr<WriteFile> file_;  // the output file, when not standard output
  std::string name_;
  Status failure_;    // the failed write to the output file
  bool cut_ = false;  // the translation to the output file was cut short
  bool flush_stdout_ = false;
};

/// The two ends of stream translation. Both start at the standard streams
/// and return to them after every translation, so an output chosen with
/// `open_output` serves only the next `translate_stream`. Once standard input has
/// ended, it stays ended: a later translation of it reads and writes nothing.
///
/// Named files are opened through a `FileSystem`. Standard input and output
/// are known by the files `StandardStreams` names. Messages that must not
/// reach standard output go to the error stream, each written whole and
/// flushed, after standard output has been flushed.
///
/// The file system and the standard streams passed in must outlive this
/// object; files opened here are closed when replaced or when a translation
/// ends. `cpus`, the CPUs the process may use, sets the default threads of
/// `set_parallel`.
class StreamEnds {
 public:
  StreamEnds(FileSystem& files, const StandardStreams& streams, std::size_t cpus);
  /// As `finish`.
  ~StreamEnds();
  StreamEnds(const StreamEnds&) = delete;
  StreamEnds& operator=(const StreamEnds&) = delete;

  /// Chooses the input of the next translation: the file `name`, or
  /// standard input for "-". A file that cannot be opened or read leaves
  /// standard input to stand in for it; the next `translate_stream` reports it.
  void open_input(const std::string& name);

  /// Chooses the output of the next translation: the file `name`, created
  /// when missing but not yet emptied, or no change for "-". An output file
  /// chosen before is given up (see `finish`). A file that cannot be opened
  /// gets "error - OUTPUT: %s not opened\n" on standard output, which then
  /// serves.
  void open_output(const std::string& name);

  /// Takes up the input and output chosen, translates, and returns both ends
  /// to the standard streams.
  ///
  /// First the ends are settled, and every message placed before any is
  /// printed. An output file that is the same regular file as the input (or
  /// as standard input standing in for it) is closed untouched, with
  /// "error - OUTPUT: %s is the input file\n" on standard output, and
  /// standard output serves; any other output file is emptied (when it is a
  /// regular file) before anything is written to it. An input that could not
  /// be opened gets "error - INPUT: %s not opened\n" on the output. When the
  /// output is standard output and standard output is the same regular file
  /// as the input, those messages go to the error stream instead, followed by
  /// "error - INPUT: %s is the output file\n", and nothing is translated.
  ///
  /// The translation is the engine's (`StreamTranslator`) on the text as
  /// `TextDecoder` reads it; what it has done goes out before every read,
  /// and standard output is flushed before every read of standard input. A
  /// read error of standard input ends its text and, once the translation
  /// has ended, is reported on the error stream with
  /// "error - INPUT: standard input not read\n". A failed
  /// write to an output file is reported once, at the end, with
  /// "error - OUTPUT: %s not written\n"; so is a translation cut short for
  /// want of memory, which to standard output marks it with
  /// `mark_lost_output` instead.
  void translate_stream(const Dictionary& dict, Mode mode, Case letter_case);

  /// Gives up an output file that no translation took: empties it (when it
  /// is a regular file) and closes it, with "error - OUTPUT: %s not written\n"
  /// on standard output when that fails. Called at the end of the run.
  void finish();

  /// True when any file could not be opened, read or written, or a
  /// translation was refused or cut short.
  bool failed() const { return failed_; }

  /// Sets how an input file that is a regular file is translated: on
  /// `options.threads` threads in chunks of `options.chunk_size` bytes (see
  /// `translate_in_parallel`), with the same result as on one. The default is
  /// a thread for every CPU the process may run on (`every_core_threads`).
  void set_parallel(const ParallelOptions& options) { parallel_ = options; }

 private:
  /// Settles the ends for the next translation and prints what is to be
  /// said about them. Returns false when nothing may be translated.
  bool take_up();
  /// Translates the current input to the current output: on the threads
  /// `parallel_` gives when `on_threads`, else through the pump a read at a
  /// time (`Reads::as_they_come`).
  void translate(const Dictionary& dict, Mode mode, Case letter_case);
  /// The parallel policy: true when the input is a file that is a regular
  /// file and more than one thread is asked for.
  bool on_threads();
  /// Reports, on standard output, that the output file `name` had `problem`.
  void report_output(const std::string& name, std::string_view problem);
  /// Gives up an output file that no translation took, reporting a failure.
  void give_up_output();
  /// Writes `text` on the error stream, after flushing standard output.
  void say_error(std::string_view text);

  FileSystem& files_;
  std::ostream& stdout_;
  std::ostream& stderr_;
  StreamInput input_;
  StreamOutput output_;
  bool failed_ = false;
  ParallelOptions parallel_;  // how a regular input file is translated
};

/// Marks `out` as having lost part of what was meant for it (a translation
/// cut short) while its later writes still go through.
void mark_lost_output(std::ostream& out);

/// True when `out` has failed, or was marked with `mark_lost_output`.
bool lost_output(std::ostream& out);

}  // namespace kez
