// Stream translation: whole inputs translated line by line ("-i", "-o").
#pragma once

#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "core/dictionary.h"
#include "core/line_reader.h"

namespace kez {

/// The two ends of stream translation. Both start at the standard streams
/// and return to them after every translation, so an output chosen with
/// `opnout` serves only the next `transtream`. Standard input is read through
/// one reader for the whole run: once it has ended, it stays ended.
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

  /// Translates the current input to the current output line by line, each
  /// word by the per-word rule and each line ended by a line break, then
  /// returns both ends to the standard streams. A failed write to an output
  /// file is reported once, at the end, with "error - OUTPUT: %s not written\n".
  void transtream(const Dictionary& dict, int mode, int CASE);

  /// True when any file could not be opened, read or written.
  bool failed() const { return failed_; }

 private:
  /// Hands the translated text on to the current output: all of it, or only
  /// once it has grown large; with `sync`, on to the file or device as well.
  void flush_output(bool all, bool sync = false);
  /// Closes the output file, if any, reporting a failed write; standard
  /// output serves from then on.
  void close_output();

  std::ostream& stdout_;
  LineReader stdin_reader_;
  std::unique_ptr<std::filebuf> infile_;  // the input file, when not standard input
  std::optional<LineReader> infile_reader_;
  std::unique_ptr<std::filebuf> outfile_;  // the output file, when not standard output
  std::string outname_;
  std::string line_;
  std::string pending_;  // translated text not yet handed to the output
  bool write_failed_ = false;
  bool failed_ = false;
};

}  // namespace kez
