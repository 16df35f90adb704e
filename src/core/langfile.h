// Language files: one pair per line, `"eng", "gal"`.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/dictionary.h"

namespace kez {

/// The language file both front ends load at start.
inline constexpr std::string_view kDefaultFile = "kez.lng";
/// The scratch file the interactive add command rewrites after every addition.
inline constexpr std::string_view kTempFile = "temp.lng";

/// The outcome of a load or a write: the count to show, and whether the file
/// could be opened, read (or written) and closed.
struct FileCount {
  int count = 0;
  bool ok = false;
};

/// The pair a language-file line holds: the text between its first and second
/// double quote, and the text between its third and fourth, as views into
/// `line`. Everything else on the line is ignored. Empty when the line holds
/// fewer than four quotes.
std::optional<vocent> parse_pair(std::string_view line);

/// The line that stores `pair` in a language file, line feed included.
std::string format_pair(const vocent& pair);
/// Appends that line to `out`.
void append_pair(std::string& out, const vocent& pair);

/// The path a language-file name is opened by: "./" followed by the name.
std::string language_path(std::string_view name);

/// Replaces the whole table with the pairs of the language file "./" + `name`.
/// The name becomes the table's `curfile` and the table is emptied first,
/// whatever follows. Lines with fewer than four double quotes are skipped;
/// loading stops at `Dictionary::kMaxPairs` pairs. A file that cannot be
/// opened or read, and a name holding a NUL byte, leave the table empty:
/// count 0, not ok.
FileCount read_dict(Dictionary& dict, std::string_view name);

/// Failures forced on the steps of a language-file write, for tests: each
/// step named here fails as if its system call had, and the writer must then
/// clean up and report as for a real failure. The default forces nothing.
struct WriteFaults {
  /// Any write fails once this many bytes of the file have been written.
  std::size_t fail_after_bytes = static_cast<std::size_t>(-1);
  bool fail_create = false;  ///< the file (temporary or in place) is not created
  bool fail_mode = false;    ///< setting the temporary file's permission bits
  bool fail_sync = false;    ///< flushing the temporary file to the disk
  bool fail_close = false;   ///< closing the file
  bool fail_rename = false;  ///< renaming the temporary file over the target
};

/// Writes every pair of the table, in order, to the language file "./" + `name`.
/// An existing regular file, or the regular file that a symbolic link names, is
/// replaced atomically (a temporary file in the same directory is renamed over
/// it, keeping its permission bits; a link stays a link), so a failure leaves
/// it as it was; a new file gets the usual creation mode; a target that is not
/// a regular file (a device, a FIFO) is written in place. Returns the number of
/// pairs written, or 0 (not ok) when any open, write, close or rename failed,
/// or the name holds a NUL byte.
FileCount write_dict(const Dictionary& dict, std::string_view name);

/// As `write_dict` above, with the failures that `faults` forces.
FileCount write_dict(const Dictionary& dict, std::string_view name,
                     const WriteFaults& faults);

}  // namespace kez
