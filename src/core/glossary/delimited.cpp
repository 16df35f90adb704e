// Delimiter-separated text: reading records of fields, and writing them.
#include "core/glossary/delimited.h"

#include <algorithm>
#include <utility>

namespace kez::glossary {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

/// `text` without a UTF-8 byte order mark at its start.
std::string_view without_byte_order_mark(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

/// The length of the line end at `pos` of `text`: 1 for a line feed, 2 for a
/// carriage return directly before one, 0 for anything else (the end of
/// `text` included).
std::size_t line_end_length(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  if (text[pos] == '\n') return 1;
  if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') return 2;
  return 0;
}

/// Reads CSV. `pos` and `line` follow the reading: the next byte to read
/// and the line it stands on.
class CsvReader {
 public:
  CsvReader(std::string_view text, char delimiter, std::vector<Problem>& problems)
      : text_(text), delimiter_(delimiter), problems_(problems) {}

  std::vector<Record> read_all() {
    std::vector<Record> records;
    while (pos_ < text_.size()) {
      if (std::size_t end = line_end_length(text_, pos_)) {  // an empty line
        pos_ += end;
        ++line_;
        continue;
      }
      Record record{line_, {}};
      if (read_record(record.fields)) records.push_back(std::move(record));
    }
    return records;
  }

 private:
  /// Reads the fields of the record at `pos_` into `fields`, and its line end.
  /// Returns false when the record is faulty.
  bool read_record(std::vector<std::string>& fields) {
    bool sound = true;
    for (;;) {
      std::string& field = fields.emplace_back();
      if (pos_ < text_.size() && text_[pos_] == '"') {
        if (!read_quoted(field)) return false;  // the end of the text
        if (!at_field_end()) {
          problems_.push_back({line_, "text after closing quote"});
          sound = false;
        }
      }
      read_unquoted(field);
      if (pos_ < text_.size() && text_[pos_] == delimiter_) {
        ++pos_;
        continue;
      }
      if (std::size_t end = line_end_length(text_, pos_)) {
        pos_ += end;
        ++line_;
      }
      return sound;
    }
  }

  /// Reads the quoted field at `pos_` (its opening quote) into `field`, up to
  /// and with its closing quote. Returns false, with the problem noted and
  /// the whole text read, when there is no closing quote.
  bool read_quoted(std::string& field) {
    const std::size_t opening_line = line_;
    ++pos_;
    for (;;) {
      const std::size_t quote = text_.find('"', pos_);
      const std::string_view run = text_.substr(
          pos_, quote == std::string_view::npos ? text_.size() - pos_ : quote - pos_);
      line_ += static_cast<std::size_t>(std::count(run.begin(), run.end(), '\n'));
      field.append(run);
      if (quote == std::string_view::npos) {
        pos_ = text_.size();
        problems_.push_back({opening_line, "unterminated quoted field"});
        return false;
      }
      pos_ = quote + 1;
      if (pos_ < text_.size() && text_[pos_] == '"') {  // a doubled quote
        field += '"';
        ++pos_;
        continue;
      }
      return true;
    }
  }

  /// Appends to `field` the bytes at `pos_` up to the next delimiter, line
  /// end or the end of the text.
  void read_unquoted(std::string& field) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != delimiter_ &&
           line_end_length(text_, pos_) == 0)
      ++pos_;
    field.append(text_.substr(start, pos_ - start));
  }

  /// True when a field may end at `pos_`.
  bool at_field_end() const {
    return pos_ == text_.size() || text_[pos_] == delimiter_ ||
           line_end_length(text_, pos_) != 0;
  }

  std::string_view text_;
  char delimiter_;
  std::vector<Problem>& problems_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

/// Reads TSV: each line split at every delimiter.
std::vector<Record> read_unquoted_lines(std::string_view text, char delimiter) {
  std::vector<Record> records;
  std::size_t line = 1;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    std::string_view content = text.substr(0, feed);
    if (feed == std::string_view::npos) {
      text = {};
    } else {
      text.remove_prefix(feed + 1);
      if (content.ends_with('\r')) content.remove_suffix(1);
    }
    if (!content.empty()) {
      Record& record = records.emplace_back(Record{line, {}});
      for (;;) {
        const std::size_t cut = content.find(delimiter);
        record.fields.emplace_back(content.substr(0, cut));
        if (cut == std::string_view::npos) break;
        content.remove_prefix(cut + 1);
      }
    }
    ++line;
  }
  return records;
}

/// True when `field` must be quoted in CSV with `delimiter` wherever it
/// stands in its record.
bool needs_quotes(std::string_view field, char delimiter) {
  return !field_fits_unquoted(field, delimiter) ||
         field.find('"') != std::string_view::npos ||
         (!field.empty() && (field.front() == ' ' || field.back() == ' '));
}

/// Appends `field` to `out` in double quotes, its double quotes doubled.
void append_quoted(std::string& out, std::string_view field) {
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::vector<Record> read_delimited(std::string_view text, char delimiter, Quoting quoting,
                                   std::vector<Problem>& problems) {
  text = without_byte_order_mark(text);
  if (quoting == Quoting::none) return read_unquoted_lines(text, delimiter);
  return CsvReader(text, delimiter, problems).read_all();
}

void write_record(std::string& out, std::span<const std::string_view> fields,
                  char delimiter, Quoting quoting) {
  const std::size_t start = out.size();
  bool first_quoted = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += delimiter;
    if (quoting == Quoting::rfc4180 && needs_quotes(fields[i], delimiter)) {
      append_quoted(out, fields[i]);
      if (i == 0) first_quoted = true;
    } else {
      out.append(fields[i]);
    }
  }
  out += '\n';
  if (quoting != Quoting::rfc4180 || first_quoted || fields.empty()) return;
  // A lone empty field would be read as an empty line, and a record that
  // begins with a byte order mark would lose it at the start of a text: with
  // its first field quoted, either is read as written.
  const std::string_view record = std::string_view(out).substr(start);
  if ((fields.size() == 1 && fields[0].empty()) || record.starts_with(kByteOrderMark)) {
    const std::string rest(record.substr(fields[0].size()));
    out.resize(start);
    append_quoted(out, fields[0]);
    out += rest;
  }
}

bool field_fits_unquoted(std::string_view field, char delimiter) {
  return std::none_of(field.begin(), field.end(), [delimiter](char c) {
    return c == delimiter || c == '\r' || c == '\n';
  });
}

}  // namespace kez::glossary
