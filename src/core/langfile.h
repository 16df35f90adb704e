// Language files: one pair per line, `"eng", "gal"`.
#pragma once

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/dictionary.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace kez {

/// The language file both front ends load at start.
inline constexpr std::string_view kDefaultFile = "kez.lng";
/// The scratch file the interactive add command rewrites after every addition.
inline constexpr std::string_view kScratchFile = "temp.lng";

/// The outcome of a load or a write: the count to show, and whether the file
/// could be opened, read (or written) and closed.
struct FileReport {
  int count = 0;
  /// Why the file could not be opened, read or written (ENOMEM when memory
  /// ran out, EINVAL for a name holding a NUL byte); done when it could.
  Status status = {};
  /// True when the table filled up (`Dictionary::capacity` pairs) and the
  /// file held a further pair that was not read.
  bool truncated = false;
  /// False when the file held text (a byte before any Ctrl-Z), pairs or
  /// not: a file that holds text but no pair is most likely not a language
  /// file at all.
  bool empty = true;

  /// True when the file was read or written whole, or up to a full table.
  bool ok() const { return status.ok(); }
  /// True when memory ran out (then count 0, not ok): unlike a missing file,
  /// always a failure.
  bool out_of_memory() const { return status.code() == ENOMEM; }
  /// True when the file held text but not one pair: most likely no language
  /// file at all (a CSV, a list of tabs), which the programs that translate
  /// from it refuse, saying `kNoWordPairs`. An empty file is a dictionary of
  /// no pairs.
  bool text_without_pairs() const { return count == 0 && !empty; }
};

/// What is said of a file that holds text but no pair.
inline constexpr std::string_view kNoWordPairs = "no word pairs";

/// The pair a language-file line holds: the text between its first and second
/// double quote, and the text between its third and fourth, as views into
/// `line`. Everything else on the line is ignored. Empty when the line holds
/// fewer than four quotes. A line feed ends the line: nothing after it counts.
std::optional<Pair> parse_pair(std::string_view line);

/// Passes the pieces of the line that stores `pair` in a language file, line
/// feed included, in order, to `put` (called with a std::string_view): the
/// one way a pair is written, by `format_pair` and by the file writer, which
/// hands the pieces straight to the file.
template <class Put>
void put_pair_line(const Pair& pair, Put&& put) {
  put(std::string_view("\""));
  put(pair.english);
  put(std::string_view("\", \""));
  put(pair.galactic);
  put(std::string_view("\"\n"));
}

/// The line that stores `pair` in a language file, line feed included.
std::string format_pair(const Pair& pair);

/// The path a language-file name is opened by, for reading and writing: a
/// name that begins with "/" as it stands, any other name in the current
/// directory, that is "./" followed by the name.
std::string language_path(std::string_view name);

/// Replaces the whole table with the pairs of the language file that `name`
/// names (see `language_path`) on `fs`. The table is emptied first, whatever
/// follows. Each line is read as `parse_pair` reads it, in text mode (a
/// Ctrl-Z ends the file), piece by piece: beyond the table and a read
/// buffer of 64 KiB, a line costs memory only for the texts of its first
/// four quotes, however long it is. Lines with fewer than four double quotes
/// are skipped; loading stops when the table is full (`Dictionary::capacity`),
/// and when a further pair follows in the file the result is `truncated`
/// (still ok: the pairs read are kept; the file is read to the end of that
/// pair's line and no further). A file that cannot be opened or read, a name
/// holding a NUL byte, and a file that memory cannot hold (texts too long to
/// keep) leave the table empty: count 0, not ok.
FileReport load_language_file(FileSystem& fs, Dictionary& dict, std::string_view name);

/// Writes every pair of the table, in order, to the language file that
/// `name` names (see `language_path`) on `fs`, as `replace_file` writes a
/// file: an existing file is replaced keeping its owner, group and
/// permission bits, or written in place where a replacement would lose
/// them, where it has other hard links or where its directory takes no new
/// file or refuses the rename, and not written at all when it may not be
/// written or when a directory that anyone may add names to holds it, or a
/// link to it, for another user; a failure leaves the file as it was, and
/// a SIGINT, SIGTERM or SIGHUP during the write leaves the old file or the
/// new one, whole, before it ends the process. The pairs go out one by one
/// through a buffer of bounded size, so a replacement costs little memory
/// beyond the table (a write in place holds the old file as well). Returns
/// the number of pairs written, or 0 (not ok, `error` the reason) when any
/// step failed, memory ran out, or the name is empty or holds a NUL byte.
FileReport write_language_file(FileSystem& fs, const Dictionary& dict,
                               std::string_view name);

}  // namespace kez
