#include "dict_tool/checks.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "core/dictionary.h"
#include "core/separators.h"
#include "core/text/char_facts.h"
#include "core/text/unicode.h"
#include "core/text_reach.h"
#include "dict_tool/first_of.h"

namespace kez {
namespace {

constexpr Check kChecks[] = {
    {"quotes", true, "a line with one to three double quotes, which the reader skips"},
    {"second-pair", true,
     "text after a pair that holds a second pair, which is never read"},
    {"no-pairs", true, "a file that holds text but not one pair"},
    {"utf8", false, "bytes that are not valid UTF-8"},
    {"nul", false, "a NUL byte"},
    {"duplicate", false, "a pair that an earlier one repeats"},
    {"english-conflict", false, "English that an earlier pair gives another partner"},
    {"galactic-conflict", false, "galactic that an earlier pair gives another partner"},
    {"folded-conflict", false,
     "a text that is an earlier one when case is folded, with another partner"},
    {"empty", false, "an empty text"},
    {"spaces", false, "a space at the start or the end of a text, or two in a row"},
    {"invisible", false,
     "a tab, a no-break space, a zero-width or other invisible character"},
    {"bom", false, "a byte order mark at the start of the file"},
    {"kez", false, "a text that kez matches only on its command line, or never"},
    {"kezcat", false, "a text that kezcat, keeping the text, never matches"},
    {"ctrl-z", false, "a Ctrl-Z, after which nothing is read"},
    {"line-ends", false, "CR LF line ends mixed with LF"},
    {"size", false, "pairs beyond the 8000 that kez reads"},
};

/// `text` in double quotes, as the messages show texts.
std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

/// The name of an invisible character that a text should not hold, or
/// nothing.
const char* invisible_name(char32_t c) {
  switch (c) {
    case U'\t':
      return "a tab";
    case U'\r':
      return "a carriage return";
    case 0xA0:
      return "a no-break space (U+00A0)";
    case 0xAD:
      return "a soft hyphen (U+00AD)";
    case 0x200B:
      return "a zero-width space (U+200B)";
    case 0x200C:
      return "a zero-width non-joiner (U+200C)";
    case 0x200D:
      return "a zero-width joiner (U+200D)";
    case 0x200E:
    case 0x200F:
    case 0x202A:
    case 0x202B:
    case 0x202C:
    case 0x202D:
    case 0x202E:
      return "a direction mark";
    case 0x2060:
      return "a word joiner (U+2060)";
    case 0xFEFF:
      return "a byte order mark (U+FEFF)";
    default:
      break;
  }
  if (c < 0x20 && c != 0) return "a control character";
  return nullptr;
}

/// Collects the problems of one file.
class Checker {
 public:
  Checker(const DictFile& file, std::span<const Check* const> skipped)
      : file_(file), skipped_(skipped), english_{file.pairs()}, galactic_{file.pairs()} {}

  std::vector<Problem> run() {
    const std::string_view bytes = file_.bytes();
    if (bytes.starts_with("\xEF\xBB\xBF"))
      add(1, "bom", "the file begins with a byte order mark");
    std::size_t pair_count = 0;
    bool saw_cr = false, saw_lf = false, told_line_ends = false;
    for (const DictFile::Line& l : file_.lines()) {
      line_bytes(l);
      const bool last_without_lf = l.end >= file_.text_end();
      if (!last_without_lf) {
        const bool cr = file_.ends_in_cr(l);
        (cr ? saw_cr : saw_lf) = true;
        if (saw_cr && saw_lf && !told_line_ends) {
          told_line_ends = true;
          add(l.number, "line-ends",
              cr ? "a CR LF line end after lines that end in LF alone"
                 : "a line end of LF alone after lines that end in CR LF");
        }
      }
      if (l.quotes > 0 && l.quotes < 4) {
        add(l.number, "quotes",
            std::to_string(l.quotes) +
                (l.quotes == 1 ? " double quote" : " double quotes") +
                ": no pair is read from this line");
        continue;
      }
      if (!l.has_pair()) continue;
      if (std::count(file_.rest(l).begin(), file_.rest(l).end(), '"') >= 4)
        add(l.number, "second-pair", "a second pair after the first is never read");
      ++pair_count;
      if (pair_count == static_cast<std::size_t>(Dictionary::kMaxPairs) + 1)
        add(l.number, "size",
            "kez reads " + std::to_string(Dictionary::kMaxPairs) +
                " pairs at most: this pair and those after it are not read by kez");
      pair(l);
    }
    if (file_.text_end() < bytes.size()) {
      add(file_.line_number_at(file_.text_end()), "ctrl-z",
          "a Ctrl-Z ends the text here: the " +
              std::to_string(bytes.size() - file_.text_end() - 1) +
              " bytes after it are not read");
    }
    if (pair_count == 0 && file_.text_end() > 0)
      add(1, "no-pairs", "the file holds text but not one pair");
    std::stable_sort(problems_.begin(), problems_.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    return std::move(problems_);
  }

 private:
  /// One column's earlier texts, each kept as the place of its first line.
  /// A text that is its own folded key (as most are) is found by its folded
  /// key among the exact texts, so only the others need a table of folded
  /// keys: the first line with a folded key is the earlier of the first with
  /// it as its exact text and the first of the others with it.
  struct Column {
    explicit Column(std::size_t pairs) : exact(pairs) {}
    FirstOf exact;   // by exact text: every text
    FirstOf folded;  // by folded key: the texts that are not their own
  };

  void add(std::size_t line, std::string_view check, std::string message) {
    const Check* c = find_check(check);
    if (std::find(skipped_.begin(), skipped_.end(), c) != skipped_.end()) return;
    problems_.push_back({line, c, std::move(message)});
  }

  /// What the line's bytes hold that a text should not.
  void line_bytes(const DictFile::Line& l) {
    const std::string_view raw = file_.raw(l);
    if (raw.find('\0') != std::string_view::npos) add(l.number, "nul", "a NUL byte");
    if (!unicode::is_valid_utf8(raw))
      add(l.number, "utf8", "bytes that are not valid UTF-8");
  }

  /// The checks of one side of a pair, `text`, in the column `side`.
  void text(const DictFile::Line& l, std::string_view side, std::string_view text) {
    const std::string shown = std::string(side) + " " + quoted(text);
    if (text.empty()) {
      add(l.number, "empty", "the " + std::string(side) + " text is empty");
    } else if (text.front() == ' ' || text.back() == ' ' ||
               text.find("  ") != std::string_view::npos) {
      add(l.number, "spaces",
          shown + (text.front() == ' '  ? " begins with a space"
                   : text.back() == ' ' ? " ends with a space"
                                        : " has two spaces in a row"));
    }
    for (std::size_t at = 0; at < text.size();) {
      const unicode::Char c = unicode::decode(text, at);
      if (const char* name = c.valid ? invisible_name(c.code) : nullptr) {
        add(l.number, "invisible", shown + " holds " + name);
        break;
      }
      at += c.size;
    }
    if (!command_line_can_match(text)) {
      add(l.number, "kez", "kez never matches " + shown);
    } else if (!stream_can_match(text)) {
      const auto sep = std::find_if(text.begin(), text.end(), is_separator);
      const std::string what =
          *sep == ' ' ? "a space" : quoted(std::string_view(&*sep, 1));
      add(l.number, "kez",
          "kez matches " + shown + " only given on its command line: it holds " + what);
    }
    if (!text_mode_can_match(text) && !text.empty()) {
      add(l.number, "kezcat",
          "kezcat never matches " + shown +
              (text.find_first_of(" \t") != std::string_view::npos
                   ? ": it is neither one word nor words with single spaces between them"
                   : ": it is not one word"));
    }
  }

  static std::uint64_t hash(std::string_view text) {
    return std::hash<std::string_view>()(text);
  }
  /// The folded key of `text`, in `out`.
  void fold(std::string_view text, std::string& out) {
    unicode::keys_of(text, facts_, exact_scratch_, out);
  }
  /// The text of line `i` in one column, and its partner.
  std::string_view text_of(std::size_t i, bool english) const {
    const DictFile::Line l = file_.line(i);
    return english ? file_.english(l) : file_.galactic(l);
  }

  /// The checks of a pair's text in one column against the pairs before it;
  /// false when the pair repeats an earlier one, which is then said.
  bool against_earlier(const DictFile::Line& l, Column& column, std::string_view side,
                       std::string_view check, bool english) {
    const std::string_view text = english ? file_.english(l) : file_.galactic(l);
    const std::string_view partner = english ? file_.galactic(l) : file_.english(l);
    const auto exact_hash = [&](std::size_t i) { return hash(text_of(i, english)); };
    const std::size_t at = l.index();
    if (const auto e = column.exact.first(
            hash(text), at, [&](std::size_t i) { return text_of(i, english) == text; },
            exact_hash)) {
      const DictFile::Line earlier = file_.line(*e);
      const std::string_view earlier_partner =
          english ? file_.galactic(earlier) : file_.english(earlier);
      if (english) {
        // The first line with this pair: the first with its English, or a
        // later one with its English, kept as it came.
        std::optional<std::size_t> same = *e;
        if (earlier_partner != partner)
          same = repeated_.first(
              hash(text) * 31 + hash(partner), at,
              [&](std::size_t i) {
                const DictFile::Line o = file_.line(i);
                return file_.english(o) == text && file_.galactic(o) == partner;
              },
              [&](std::size_t i) {
                const DictFile::Line o = file_.line(i);
                return hash(file_.english(o)) * 31 + hash(file_.galactic(o));
              });
        if (same) {
          add(l.number, "duplicate",
              "the pair repeats line " + std::to_string(*same + 1));
          return false;
        }
      }
      if (earlier_partner != partner)
        add(l.number, check,
            std::string(side) + " " + quoted(text) + " has the partner " +
                quoted(earlier_partner) + " on line " + std::to_string(earlier.number) +
                ": " + (english ? "English" : "galactic") + " input never gives " +
                quoted(partner));
      return true;
    }
    if (text.empty()) return true;
    fold(text, folded_);
    const std::uint64_t folded_hash = hash(folded_);
    // The first line whose exact text is the folded key, when that text is
    // its own folded key.
    std::optional<std::size_t> first;
    if (folded_ != text) {
      if (const auto c = column.exact.find(folded_hash, [&](std::size_t i) {
            return text_of(i, english) == folded_;
          })) {
        fold(folded_, other_folded_);
        if (other_folded_ == folded_) first = c;
      }
      const auto f = column.folded.first(
          folded_hash, at,
          [&](std::size_t i) {
            fold(text_of(i, english), other_folded_);
            return other_folded_ == folded_;
          },
          [&](std::size_t i) {
            fold(text_of(i, english), other_folded_);
            return hash(other_folded_);
          });
      if (f && (!first || *f < *first)) first = f;
    } else if (const auto f = column.folded.find(folded_hash, [&](std::size_t i) {
                 fold(text_of(i, english), other_folded_);
                 return other_folded_ == folded_;
               })) {
      first = f;
    }
    if (first) {
      const DictFile::Line earlier = file_.line(*first);
      if ((english ? file_.galactic(earlier) : file_.english(earlier)) != partner)
        add(l.number, "folded-conflict",
            std::string(side) + " " + quoted(text) + " is " +
                quoted(english ? file_.english(earlier) : file_.galactic(earlier)) +
                " of line " + std::to_string(earlier.number) +
                " when case is folded: with -c it never gives " + quoted(partner));
    }
    return true;
  }

  void pair(const DictFile::Line& l) {
    text(l, "English", file_.english(l));
    text(l, "galactic", file_.galactic(l));
    // A pair that repeats an earlier one has that one's galactic, so its
    // English is told first.
    if (!against_earlier(l, english_, "English", "english-conflict", true)) return;
    against_earlier(l, galactic_, "galactic", "galactic-conflict", false);
  }

  const DictFile& file_;
  std::span<const Check* const> skipped_;
  std::vector<Problem> problems_;
  // The first line of each pair whose English an earlier pair has.
  FirstOf repeated_;
  Column english_, galactic_;
  unicode::FactTable facts_;
  std::string folded_, other_folded_, exact_scratch_;
};

}  // namespace

std::span<const Check> checks() {
  return kChecks;
}

const Check* find_check(std::string_view name) {
  for (const Check& c : kChecks)
    if (c.name == name) return &c;
  return nullptr;
}

std::vector<Problem> check_file(const DictFile& file,
                                std::span<const Check* const> skipped) {
  return Checker(file, skipped).run();
}

}  // namespace kez
