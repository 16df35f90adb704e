// Stream translation: whole inputs translated line by line ("-i", "-o").
#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/fd_streambuf.h"
#include "core/dictionary.h"
#include "core/translation_table.h"

namespace kez {

/// The two ends of stream translation. Both start at the standard streams
/// and return to them after every translation, so an output chosen with
/// `opnout` serves only the next `transtream`. Once standard input has
/// ended, it stays ended: a later translation of it reads and writes nothing.
///
/// Standard input and output over file descriptors (`FdInBuf`, `FdOutBuf`)
/// are known by the files they are open on; other streams are never the
/// same file as anything. Messages that must not reach standard output go to
/// the error stream, each written whole and flushed, after standard output
/// has been flushed.
///
/// The standard streams passed in must outlive this object; files opened
/// here are closed when replaced or when a translation ends.
class StreamEnds {
 public:
  StreamEnds(std::istream& std_in, std::ostream& std_out, std::ostream& std_err);
  /// As `finish`.
  ~StreamEnds();
  StreamEnds(const StreamEnds&) = delete;
  StreamEnds& operator=(const StreamEnds&) = delete;

  /// Chooses the input of the next translation: the file `name`, or
  /// standard input for "-". A file that cannot be opened or read leaves
  /// standard input to stand in for it; the next `transtream` reports it.
  void opnfl(const std::string& name);

  /// Chooses the output of the next translation: the file `name`, created
  /// when missing but not yet emptied, or no change for "-". An output file
  /// chosen before is given up (see `finish`). A file that cannot be opened
  /// gets "error - OUTPUT: %s not opened\n" on standard output, which then
  /// serves.
  void opnout(const std::string& name);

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
  /// The translation: each word by the per-word rule, each line feed copied,
  /// and one line break at the end (which ends a last line without a line
  /// feed, or stands for the end of the input). Standard output is flushed
  /// before every read of standard input. A word longer than every text of
  /// the dictionary is written out as it arrives, never held whole. A failed
  /// write to an output file is reported once, at the end, with
  /// "error - OUTPUT: %s not written\n"; so is a translation cut short for
  /// want of memory, which to standard output marks it with
  /// `mark_lost_output` instead.
  void transtream(const Dictionary& dict, int mode, int CASE);

  /// Gives up an output file that no translation took: empties it (when it
  /// is a regular file) and closes it, with "error - OUTPUT: %s not written\n"
  /// on standard output when that fails. Called at the end of the run.
  void finish();

  /// True when any file could not be opened, read or written, or a
  /// translation was refused or cut short.
  bool failed() const { return failed_; }

 private:
  /// Settles the ends for the next translation and prints what is to be
  /// said about them. Returns false when nothing may be translated.
  bool take_up();
  /// Translates the current input to the current output.
  void translate(const Dictionary& dict, int mode, int CASE);
  /// Reads more of the input behind the `keep` bytes at the start of the
  /// buffer. Returns the number of bytes added; 0 at the end of the text.
  std::size_t fill(std::size_t keep);
  /// Hands the translated text in the output buffer to the current output.
  void flush_output(bool sync);
  /// Makes room for `n` more bytes in the output buffer.
  char* reserve_output(char* at, std::size_t n);
  /// Writes `n` bytes at `p` after the translated text, without holding
  /// more than the output buffer does.
  void put_raw(const char* p, std::size_t n);
  /// Writes the next `n` bytes of a word too long to match. A carriage
  /// return at its end is held back in `held_cr` until it is known whether a
  /// line feed follows it.
  void put_long(const char* p, std::size_t n, bool& held_cr);
  /// Closes the output file, if any, reporting a failed write; standard
  /// output serves from then on.
  void close_output();
  /// Empties and closes an output file that no translation took, if any.
  void give_up_output();
  /// Releases the buffers and the table of one translation.
  void release();
  /// Translates the words of the buffer's first `n` bytes, all of which end
  /// at a separator or at the end of the text.
  template <bool Fold, class Classifier>
  void translate_block(const char* p, const char* end, const Dictionary& dict, int mode);
  /// Writes the translation of a word the fast way cannot take (a long one,
  /// one with a long text, one near the end of the output buffer) at `o`,
  /// making room as needed. Returns the end of what was written.
  template <bool Fold>
  char* put_careful(char* o, std::string_view word, const Dictionary& dict, int mode);
  /// Writes `text` on the current output.
  void emit(std::string_view text);
  /// Writes `text` on the error stream, after flushing standard output.
  void say_error(std::string_view text);

  std::ostream& stdout_;
  std::streambuf& stdin_;
  std::ostream& stderr_;
  bool stdin_ended_ = false;
  std::unique_ptr<FdInBuf> infile_;    // the input file, when not standard input
  std::string inname_ = "-";           // the input's name as given
  bool in_missing_ = false;            // the named input could not be opened
  std::unique_ptr<FdOutBuf> outfile_;  // the output file, when not standard output
  std::string outname_;
  bool output_cut_ = false;  // the translation to the output file was cut short
  bool input_ended_ = false;
  bool read_failed_ = false;
  bool failed_ = false;
  TranslationTable table_;  // the finished translations of the current input
  std::vector<char> in_;    // input bytes being translated
  std::vector<char> out_;   // translated text not yet handed on
  char* out_at_ = nullptr;
};

/// Marks `out` as having lost part of what was meant for it (a translation
/// cut short) while its later writes still go through.
void mark_lost_output(std::ostream& out);

/// True when `out` has failed, or was marked with `mark_lost_output`.
bool lost_output(std::ostream& out);

}  // namespace kez
