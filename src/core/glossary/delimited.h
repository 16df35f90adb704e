// Delimiter-separated text as spreadsheets export glossaries (CSV, TSV):
// reading it into records of fields, and writing records of fields.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kez::glossary {

/// How the fields of a record are quoted.
enum class Quoting {
  rfc4180,  ///< CSV as RFC 4180 has it: a field may be quoted with double quotes
  none,     ///< TSV: no quoting at all; a double quote is an ordinary byte
};

/// One record: its fields, and the 1-based line of the input it begins on.
struct Record {
  std::size_t line = 0;
  std::vector<std::string> fields;
};

/// Something wrong in the input: the 1-based line and what is wrong, as a
/// short lower-case phrase (for example "unterminated quoted field").
struct Problem {
  std::size_t line = 0;
  std::string message;
};

/// Reads all records of `text`, in order, with their fields separated by the
/// byte `delimiter`, and appends what is wrong in `text` to `problems` (whose
/// earlier entries are kept). Any bytes are read; memory use is linear in the
/// size of `text`.
///
/// The bytes of fields are passed through untouched (UTF-8 or not, NUL
/// included), but for a UTF-8 byte order mark at the very start of `text`,
/// which is skipped. A record ends at a line feed or a carriage return
/// directly before one; a lone carriage return is an ordinary byte. A last
/// record without a line end is a record all the same. An empty line is no
/// record; a line of spaces is one. A delimiter at the end of a line is
/// followed by an empty last field. Lines are counted by their line feeds.
///
/// rfc4180: a field that begins with a double quote is quoted. It ends at the
/// next double quote not followed by another one; "" inside it stands for
/// one ", and it may hold the delimiter, carriage returns and line feeds, so
/// a record may span lines (its `line` is the one it begins on). The closing
/// quote must be followed by the delimiter, a line end or the end of `text`;
/// any other text after it is a problem ("text after closing quote", on the
/// line of that text), and the record is dropped; reading goes on with the
/// next field of the record as usual. A quoted field that is still open at
/// the end of `text` is a problem ("unterminated quoted field", on the line
/// of its opening quote), and its record is dropped. A double quote
/// anywhere but at the start of a field is an ordinary byte.
///
/// none: fields are the bytes between delimiters; there are no problems.
///
/// `delimiter` is meant to be neither a double quote, nor a carriage return,
/// nor a line feed; with one of those, reading is still safe, but which
/// records it gives is left open.
std::vector<Record> read_delimited(std::string_view text, char delimiter, Quoting quoting,
                                   std::vector<Problem>& problems);

/// Appends to `out` one record of `fields`, separated by `delimiter`, and a
/// line feed, so that `read_delimited` reads it back as it was.
///
/// rfc4180: a field is quoted, its double quotes doubled, when it holds the
/// delimiter, a double quote, a carriage return or a line feed, or begins or
/// ends with a space. So is the first field when the record would otherwise
/// be an empty line (one lone empty field) or begin with a UTF-8 byte order
/// mark. Other fields are written as they are. Every record but one of no
/// fields reads back.
///
/// none: fields are written as they are. They read back when each of them
/// passes `field_fits_unquoted`, the record is not one lone empty field (nor
/// one of no fields), and a record at the start of a text does not begin
/// with a UTF-8 byte order mark.
void write_record(std::string& out, std::span<const std::string_view> fields,
                  char delimiter, Quoting quoting);

/// True when `field` can be written unquoted with `delimiter`: it holds
/// neither the delimiter, nor a carriage return, nor a line feed.
bool field_fits_unquoted(std::string_view field, char delimiter);

}  // namespace kez::glossary
