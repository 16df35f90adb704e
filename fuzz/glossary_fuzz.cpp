// Language files line by line, and glossaries, on arbitrary bytes: the lines
// a file held whole is cut into, fed in pieces of any size, are the same, and
// their pairs are those of a plain reading; delimiter-separated text, read
// with the first byte as its delimiter, CSV and TSV, never fails, and what
// it reads without a problem, written and read again, is read the same.
#include <string>
#include <string_view>
#include <vector>

#include "core/glossary/delimited.h"
#include "core/line_scanner.h"
#include "dict_tool/dict_file.h"
#include "fuzz_support.h"
#include "oracle/plain_language_file.h"

KEZ_FUZZ_TARGET(glossary) {
  using namespace kez;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The lines of the file held whole, against a plain reading's pairs.
  DictFile file;
  if (!file.assign(std::string(text)).ok()) return;
  const auto want = oracle::language_file_pairs(text);
  std::size_t k = 0;
  for (const DictFile::Line& l : file.lines()) {
    if (!l.has_pair()) continue;
    fuzz::check(k < want.size(), "no more pairs than a plain reading");
    fuzz::check_eq(file.english(l), want[k].english, "the English text of a line");
    fuzz::check_eq(file.galactic(l), want[k].galactic, "the galactic text of a line");
    ++k;
  }
  fuzz::check(k == want.size(), "as many pairs as a plain reading");
  // The same lines from pieces of every size up to 7.
  const std::string_view held = text.substr(0, file.text_end());
  for (std::size_t piece = 1; piece <= 7 && piece <= held.size(); ++piece) {
    LineScanner scanner;
    std::size_t n = 0;
    const auto line = [&](const ScannedLine& l) {
      fuzz::check(n < file.line_count(), "no more lines in pieces");
      const DictFile::Line w = file.line(n++);
      fuzz::check(l.number == w.number && l.start == w.start && l.end == w.end &&
                      l.quotes == w.quotes,
                  "the same line in pieces");
      if (l.has_pair()) {
        fuzz::check_eq(l.english, file.english(w), "the same English text in pieces");
        fuzz::check_eq(l.galactic, file.galactic(w), "the same galactic text in pieces");
      }
      return true;
    };
    for (std::size_t at = 0; at < held.size(); at += piece)
      scanner.feed(held.substr(at, piece), line);
    scanner.finish(line);
    fuzz::check(n == file.line_count(), "as many lines in pieces");
  }

  // Glossaries: read, and what reads cleanly, written and read again.
  if (size == 0) return;
  const char delimiter = static_cast<char>(data[0]);
  if (delimiter == '"' || delimiter == '\n' || delimiter == '\r') return;
  for (const auto quoting : {glossary::Quoting::rfc4180, glossary::Quoting::none}) {
    std::vector<glossary::Problem> problems;
    const auto records =
        glossary::read_delimited(text.substr(1), delimiter, quoting, problems);
    if (!problems.empty()) continue;
    std::string out;
    bool writable = true;
    for (const glossary::Record& r : records) {
      std::vector<std::string_view> fields(r.fields.begin(), r.fields.end());
      if (quoting == glossary::Quoting::none) {
        for (const std::string_view f : fields)
          writable = writable && glossary::field_fits_unquoted(f, delimiter);
        writable = writable && !(fields.size() == 1 && fields[0].empty());
      }
      glossary::write_record(out, fields, delimiter, quoting);
    }
    if (!writable || out.starts_with("\xEF\xBB\xBF")) continue;
    std::vector<glossary::Problem> again_problems;
    const auto again = glossary::read_delimited(out, delimiter, quoting, again_problems);
    fuzz::check(again_problems.empty(), "what was written reads without a problem");
    fuzz::check(again.size() == records.size(), "as many records read again");
    for (std::size_t i = 0; i < again.size(); ++i)
      fuzz::check(again[i].fields == records[i].fields, "the same fields read again");
  }
}
