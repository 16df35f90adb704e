// Stream translation: whole inputs translated line by line ("-i", "-o").
#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>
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
/// The standard streams passed in must outlive this object; files opened
/// here are closed when replaced or when a translation ends.
class StreamEnds {
 public:
  StreamEnds(std::istream& std_in, std::ostream& std_out);

  /// Chooses the input of the next translation: the file `name`, or
  /// standard input for "-". A file that cannot be opened or read gets
  /// "error - INPUT: %s not opened\n" on the current output, and standard
  /// input stands in for it.
  void opnfl(const std::string& name);

  /// Chooses the output of the next translation: the file `name` (created or
  /// truncated), or no change for "-". A file that cannot be opened gets
  /// "error - OUTPUT: %s not opened\n" on standard output, which then serves.
  void opnout(const std::string& name);

  /// Translates the current input to the current output: each word by the
  /// per-word rule, each line feed copied, and one line break at the end
  /// (which ends a last line without a line feed, or stands for the end of
  /// the input). Then returns both ends to the standard streams. A failed
  /// write to an output file is reported once, at the end, with
  /// "error - OUTPUT: %s not written\n".
  void transtream(const Dictionary& dict, int mode, int CASE);

  /// True when any file could not be opened, read or written.
  bool failed() const { return failed_; }

 private:
  /// Reads more of the input behind the `keep` bytes at the start of the
  /// buffer. Returns the number of bytes added; 0 at the end of the text.
  std::size_t fill(std::size_t keep);
  /// Hands the translated text in the output buffer to the current output.
  void flush_output(bool sync);
  /// Makes room for `n` more bytes in the output buffer.
  char* reserve_output(char* at, std::size_t n);
  /// Closes the output file, if any, reporting a failed write; standard
  /// output serves from then on.
  void close_output();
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

  std::ostream& stdout_;
  std::streambuf& stdin_;
  bool stdin_ended_ = false;
  std::unique_ptr<FdInBuf> infile_;    // the input file, when not standard input
  std::unique_ptr<FdOutBuf> outfile_;  // the output file, when not standard output
  std::string outname_;
  bool input_ended_ = false;
  bool read_failed_ = false;
  bool failed_ = false;
  TranslationTable table_;  // the finished translations of the current input
  std::vector<char> in_;    // input bytes being translated
  std::vector<char> out_;   // translated text not yet handed on
  char* out_at_ = nullptr;
};

}  // namespace kez
