#include "text_reference.h"

#include <utf8proc.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

namespace kez::oracle {
namespace {

// ---------------------------------------------------------------------------
// Characters

/// One character of a text: a code point decoded from valid UTF-8, or one
/// byte that is not part of valid UTF-8 (`valid` false, `cp` the byte).
struct Unit {
  std::size_t begin = 0;  // its bytes in the text: [begin, end)
  std::size_t end = 0;
  char32_t cp = 0;
  bool valid = true;
};

/// The characters of `text` by RFC 3629: shortest form, no surrogates, at
/// most U+10FFFF. A byte that does not start a well-formed sequence is a
/// unit by itself, and decoding goes on at the byte after it.
std::vector<Unit> decode(std::string_view text) {
  std::vector<Unit> units;
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = [&](std::size_t k) {
      return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
    };
    const unsigned b0 = byte(0);
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // where the second byte must lie
    if (b0 < 0x80) {
      length = 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
    } else if (b0 == 0xE0) {
      length = 3, low = 0xA0;
    } else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) {
      length = 3;
    } else if (b0 == 0xED) {
      length = 3, high = 0x9F;  // not the surrogates
    } else if (b0 == 0xF0) {
      length = 4, low = 0x90;
    } else if (b0 >= 0xF1 && b0 <= 0xF3) {
      length = 4;
    } else if (b0 == 0xF4) {
      length = 4, high = 0x8F;  // not past U+10FFFF
    }
    bool ok = length > 0 && i + length <= text.size();
    if (ok && length > 1) ok = byte(1) >= low && byte(1) <= high;
    for (std::size_t k = 2; ok && k < length; ++k)
      ok = byte(k) >= 0x80 && byte(k) <= 0xBF;
    if (!ok) {
      units.push_back({i, i + 1, b0, false});
      ++i;
      continue;
    }
    char32_t cp = length == 1   ? b0
                  : length == 2 ? b0 & 0x1Fu
                  : length == 3 ? b0 & 0x0Fu
                                : b0 & 0x07u;
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(k) & 0x3Fu);
    units.push_back({i, i + length, cp, true});
    i += length;
  }
  return units;
}

/// `cp` in UTF-8.
std::string encode(char32_t cp) {
  std::string s;
  auto put = [&](unsigned v) { s += static_cast<char>(v); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6)), put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12)), put(0x80 | ((cp >> 6) & 0x3F)), put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18)), put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F)), put(0x80 | (cp & 0x3F));
  }
  return s;
}

/// The general category of a valid character.
utf8proc_category_t category(const Unit& u) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(u.cp));
}

/// True when `u` is the character `cp`.
bool is(const Unit& u, char32_t cp) {
  return u.valid && u.cp == cp;
}

/// A character of category L (a byte not part of UTF-8 is none).
bool is_letter(const Unit& u) {
  if (!u.valid) return false;
  switch (category(u)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

/// A character of category M.
bool is_mark(const Unit& u) {
  if (!u.valid) return false;
  const utf8proc_category_t c = category(u);
  return c == UTF8PROC_CATEGORY_MN || c == UTF8PROC_CATEGORY_MC ||
         c == UTF8PROC_CATEGORY_ME;
}

/// A word character: a letter, a mark, a decimal digit, a private-use
/// character, or a byte that is not part of valid UTF-8.
bool is_word_char(const Unit& u) {
  if (!u.valid || is_letter(u) || is_mark(u)) return true;
  const utf8proc_category_t c = category(u);
  return c == UTF8PROC_CATEGORY_ND || c == UTF8PROC_CATEGORY_CO;
}

/// The apostrophes, straight and curly.
bool is_apostrophe(const Unit& u) {
  return is(u, 0x27) || is(u, 0x2019);
}

/// The hyphens that split a word into parts.
bool is_hyphen(const Unit& u) {
  return is(u, 0x2D) || is(u, 0x2010) || is(u, 0x2011);
}

/// The joiners that the keys leave out: soft hyphen, ZWNJ, ZWJ, word joiner.
bool is_invisible(char32_t cp) {
  return cp == 0xAD || cp == 0x200C || cp == 0x200D || cp == 0x2060;
}

/// The characters that belong to a word when they stand between two word
/// characters.
bool is_joiner(const Unit& u) {
  return is_apostrophe(u) || is_hyphen(u) || (u.valid && is_invisible(u.cp));
}

/// Unicode's White_Space property (PropList.txt), which is fixed.
bool is_white_space(const Unit& u) {
  if (!u.valid) return false;
  const char32_t c = u.cp;
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

/// A tab or a space separator (Zs): what the words of a phrase may stand
/// apart by in a text. Never a line feed, a CR or another white space.
bool is_phrase_space(const Unit& u) {
  return is(u, '\t') || (u.valid && category(u) == UTF8PROC_CATEGORY_ZS);
}

/// True when `text` holds a letter or a byte that is not part of
/// UTF-8: what makes an untranslated word worth marking.
bool holds_letter(std::string_view text) {
  for (const Unit& u : decode(text))
    if (!u.valid || is_letter(u)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Words

/// A word of a line: its characters [first, last).
struct Word {
  std::size_t first = 0;
  std::size_t last = 0;
};

/// A line as the word rules see it: its characters, which of them are set
/// aside whole (links and addresses), and its words, in order.
struct Layout {
  std::vector<Unit> units;
  std::vector<bool> set_aside;
  std::vector<Word> words;
};

bool is_ascii_letter(const Unit& u) {
  return u.valid && ((u.cp >= 'a' && u.cp <= 'z') || (u.cp >= 'A' && u.cp <= 'Z'));
}

/// True when a link starts at `units[p]`, within a run of non-white-space
/// characters that ends before `end`: a URL scheme and "://", or "www." in
/// any ASCII case.
bool starts_link(const std::vector<Unit>& units, std::size_t p, std::size_t end) {
  if (is_ascii_letter(units[p])) {
    std::size_t q = p + 1;
    while (q < end && (is_ascii_letter(units[q]) ||
                       (units[q].valid && units[q].cp >= '0' && units[q].cp <= '9') ||
                       is(units[q], '+') || is(units[q], '-') || is(units[q], '.')))
      ++q;
    if (q + 3 <= end && is(units[q], ':') && is(units[q + 1], '/') &&
        is(units[q + 2], '/'))
      return true;
  }
  if (p + 4 > end) return false;
  for (std::size_t k = p; k < p + 3; ++k)
    if (!is(units[k], 'w') && !is(units[k], 'W')) return false;
  return is(units[p + 3], '.');
}

/// The layout of one line (or of one dictionary text).
Layout split(std::string_view text) {
  Layout l;
  l.units = decode(text);
  const std::vector<Unit>& u = l.units;
  const std::size_t n = u.size();
  l.set_aside.assign(n, false);

  // Links and addresses, in each run of non-white-space characters. Both
  // look at the characters themselves: the start of the run counts as a
  // place not after a word character.
  for (std::size_t a = 0; a < n;) {
    if (is_white_space(u[a])) {
      ++a;
      continue;
    }
    std::size_t b = a;
    while (b < n && !is_white_space(u[b])) ++b;
    bool address = false;
    for (std::size_t k = a + 1; k + 1 < b; ++k)
      if (is(u[k], '@') && is_word_char(u[k - 1]) && is_word_char(u[k + 1]))
        address = true;
    if (address) {
      for (std::size_t k = a; k < b; ++k) l.set_aside[k] = true;
    } else {
      for (std::size_t p = a; p < b; ++p) {
        if (p > a && is_word_char(u[p - 1])) continue;
        if (!starts_link(u, p, b)) continue;
        for (std::size_t k = p; k < b; ++k) l.set_aside[k] = true;
        break;
      }
    }
    a = b;
  }

  // Words, in the text between what was set aside. A joiner belongs to a
  // word only with a word character directly on each side, so two joiners
  // in a row (`a--b`, `a'-b`) end the word.
  for (std::size_t i = 0; i < n;) {
    if (l.set_aside[i] || !is_word_char(u[i])) {
      ++i;
      continue;
    }
    const std::size_t first = i++;
    while (i < n && !l.set_aside[i]) {
      if (is_word_char(u[i])) {
        ++i;
      } else if (is_joiner(u[i]) && is_word_char(u[i - 1]) && i + 1 < n &&
                 !l.set_aside[i + 1] && is_word_char(u[i + 1])) {
        ++i;
      } else {
        break;
      }
    }
    l.words.push_back({first, i});
  }
  return l;
}

/// Where a text's apostrophes stand around its one word.
enum class Shape { bare, after, before, both };

/// The shape of a dictionary text that can match: one word, alone or with
/// one apostrophe directly before and/or after it; else none.
std::optional<Shape> shape_of(std::string_view text) {
  const Layout l = split(text);
  if (l.words.size() != 1) return std::nullopt;
  const std::size_t before = l.words[0].first;
  const std::size_t after = l.units.size() - l.words[0].last;
  if (before > 1 || after > 1) return std::nullopt;
  if (before == 1 && !is_apostrophe(l.units.front())) return std::nullopt;
  if (after == 1 && !is_apostrophe(l.units.back())) return std::nullopt;
  if (before == 1) return after == 1 ? Shape::both : Shape::before;
  return after == 1 ? Shape::after : Shape::bare;
}

/// The words of a dictionary text that is a phrase: two or more words, the
/// first at its start, the last at its end, each after the one before and a
/// single U+0020. None for any other text (two spaces in a row, a tab, an
/// NBSP, a leading or trailing space or apostrophe, a link).
std::optional<std::vector<std::string_view>> phrase_words(std::string_view text) {
  const Layout l = split(text);
  const std::size_t n = l.words.size();
  if (n < 2 || l.words.front().first != 0 || l.words.back().last != l.units.size())
    return std::nullopt;
  std::vector<std::string_view> words;
  for (std::size_t k = 0; k < n; ++k) {
    const Word& w = l.words[k];
    if (k > 0 && (w.first != l.words[k - 1].last + 1 || !is(l.units[w.first - 1], ' ')))
      return std::nullopt;
    const std::size_t from = l.units[w.first].begin;
    words.push_back(text.substr(from, l.units[w.last - 1].end - from));
  }
  return words;
}

// ---------------------------------------------------------------------------
// Keys

/// A key: its code points, and each byte that was not part of valid UTF-8
/// as kByteKey plus the byte, so that it equals only itself. A byte keeps
/// that standing even when the joiners left out of the key had stood
/// between it and bytes it would form a character with.
using Key = std::u32string;
constexpr char32_t kByteKey = 0x110000;

/// `text` (valid UTF-8) as utf8proc_map gives it under `options`.
std::string mapped(std::string_view text, utf8proc_option_t options) {
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                   static_cast<utf8proc_ssize_t>(text.size()), &out, options);
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(out, &std::free);
  if (n == UTF8PROC_ERROR_NOMEM) throw std::bad_alloc();
  if (n < 0) throw std::logic_error(utf8proc_errmsg(n));  // valid input: cannot happen
  return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

/// The exact key of `text` (U+2019 as U+0027, the invisible joiners left
/// out, each run of valid UTF-8 in NFC) or, when `folded`, its folded key
/// (each run then fully case folded and in NFC again).
Key key_of(std::string_view text, bool folded) {
  Key key;
  std::string run;
  auto flush = [&] {
    if (run.empty()) return;
    std::string s =
        mapped(run, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (folded)
      s = mapped(s, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE |
                                                   UTF8PROC_CASEFOLD));
    for (const Unit& u : decode(s)) key.push_back(u.cp);
    run.clear();
  };
  for (const Unit& u : decode(text)) {
    if (!u.valid) {
      flush();
      key.push_back(kByteKey + u.cp);
    } else if (!is_invisible(u.cp)) {
      run += encode(u.cp == 0x2019 ? char32_t{0x27} : u.cp);
    }
  }
  flush();
  return key;
}

// ---------------------------------------------------------------------------
// Capitals

/// The simple uppercase and titlecase mappings of UnicodeData.txt. utf8proc
/// gives U+1E9E for `ß` by a choice of its own; the data file gives `ß` no
/// simple upper or title case, and that is the mapping the capitals follow.
utf8proc_int32_t simple_upper(utf8proc_int32_t cp) {
  return cp == 0xDF ? cp : utf8proc_toupper(cp);
}
utf8proc_int32_t simple_title(utf8proc_int32_t cp) {
  return cp == 0xDF ? cp : utf8proc_totitle(cp);
}

/// `text` with each character by `map`, bytes not part of UTF-8 kept, and
/// only the first character that `which` picks mapped when `first_only`.
template <class Map, class Which>
std::string map_chars(std::string_view text, Map map, Which which, bool first_only) {
  std::string out;
  bool done = false;
  for (const Unit& u : decode(text)) {
    if (u.valid && !done && which(u)) {
      out += encode(static_cast<char32_t>(map(static_cast<utf8proc_int32_t>(u.cp))));
      done = first_only;
    } else {
      out += text.substr(u.begin, u.end - u.begin);
    }
  }
  return out;
}

/// Lu, Ll or Lt: the letters whose case the first-letter rule looks at, in
/// the word and in the translation alike (so a translation starting with
/// `ß` keeps it, having no titlecase of its own).
bool is_lu_ll_lt(const Unit& u) {
  if (!u.valid) return false;
  const utf8proc_category_t c = category(u);
  return c == UTF8PROC_CATEGORY_LU || c == UTF8PROC_CATEGORY_LL ||
         c == UTF8PROC_CATEGORY_LT;
}

/// `translation` with the capitals of `word`, for a match by the folded key:
/// all in upper case for a word of two or more cased letters all Lu; else
/// its first Lu/Ll/Lt letter in title case when the word's first Lu/Ll/Lt
/// letter is Lu or Lt; else unchanged.
std::string with_capitals(std::string_view translation, std::string_view word) {
  int cased = 0;
  bool all_upper = true;
  std::optional<utf8proc_category_t> first;
  for (const Unit& u : decode(word)) {
    if (!is_lu_ll_lt(u)) continue;
    const utf8proc_category_t c = category(u);
    if (!first) first = c;
    // An Ll without an upper case (`ß`) is not a cased letter here.
    const auto cp = static_cast<utf8proc_int32_t>(u.cp);
    if (c == UTF8PROC_CATEGORY_LL && simple_upper(cp) == cp) continue;
    ++cased;
    all_upper = all_upper && c == UTF8PROC_CATEGORY_LU;
  }
  if (cased >= 2 && all_upper)
    return map_chars(
        translation, simple_upper, [](const Unit&) { return true; }, false);
  if (first == UTF8PROC_CATEGORY_LU || first == UTF8PROC_CATEGORY_LT)
    return map_chars(translation, simple_title, is_lu_ll_lt, true);
  return std::string(translation);
}

// ---------------------------------------------------------------------------
// Lookup

/// What a translation is asked with.
struct Request {
  const std::vector<TextPair>& pairs;
  TextDirection direction;
  TextCase letter_case;
  TextPhrases phrases;
};

/// The columns searched, in order: true for the English column.
std::vector<bool> columns(TextDirection d) {
  switch (d) {
    case TextDirection::english:
      return {true};
    case TextDirection::galactic:
      return {false};
    case TextDirection::automatic:
      break;
  }
  return {true, false};
}

/// The translation of `form` (a word, with the apostrophes `shape` says
/// around it): the other text of the first pair whose text in a searched
/// column has that shape and the same exact key, trying every column before
/// the folded keys; else the same by the folded key, with the form's
/// capitals. None when nothing matches.
std::optional<std::string> look_up(const Request& r, std::string_view form, Shape shape) {
  for (const bool folded : {false, true}) {
    if (!folded && r.letter_case == TextCase::fold_only) continue;
    if (folded && r.letter_case == TextCase::exact_only) continue;
    const Key key = key_of(form, folded);
    for (const bool english : columns(r.direction)) {
      for (const TextPair& p : r.pairs) {
        const std::string& text = english ? p.english : p.galactic;
        if (shape_of(text) != shape || key_of(text, folded) != key) continue;
        const std::string& other = english ? p.galactic : p.english;
        return folded ? with_capitals(other, form) : other;
      }
    }
  }
  return std::nullopt;
}

/// A phrase matched in a line: how many of its words it takes, and what is
/// written for them.
struct PhraseMatch {
  std::size_t words = 0;
  std::string translation;
};

/// The phrase matched at the line's word `at`: of the texts of two or more
/// words in a searched column, one whose words have the keys of the line's
/// words from `at` on, these standing apart by tabs and space separators
/// only. Every length is tried, the longest first; at each length the exact
/// keys in every column before the folded keys, the first pair of a column
/// first. A match by the folded keys takes the capitals of the whole
/// stretch, from its first word's first byte to its last word's last byte.
/// Each word is matched whole and bare: `york's` is not `york`, as the
/// possessive ending and the apostrophe forms are of the words no phrase
/// took, and an apostrophe before or after the match is copied.
std::optional<PhraseMatch> match_phrase(const Request& r, std::string_view line,
                                        const Layout& l, std::size_t at) {
  const std::vector<Unit>& u = l.units;
  // The words from `at` on that the phrase may reach. A gap of tabs and
  // space separators is white space, so it never lies in a link or an
  // address, which are set aside whole; and a word holds its joiners, so a
  // phrase never ends inside a joined word.
  std::size_t reach = at + 1;
  while (reach < l.words.size()) {
    bool spaces = true;
    for (std::size_t k = l.words[reach - 1].last; k < l.words[reach].first; ++k)
      spaces = spaces && is_phrase_space(u[k]);
    if (!spaces) break;
    ++reach;
  }
  for (std::size_t length = reach - at; length >= 2; --length) {
    const std::size_t from = u[l.words[at].first].begin;
    const std::size_t to = u[l.words[at + length - 1].last - 1].end;
    for (const bool folded : {false, true}) {
      if (!folded && r.letter_case == TextCase::fold_only) continue;
      if (folded && r.letter_case == TextCase::exact_only) continue;
      for (const bool english : columns(r.direction)) {
        for (const TextPair& p : r.pairs) {
          const std::optional<std::vector<std::string_view>> words =
              phrase_words(english ? p.english : p.galactic);
          if (!words || words->size() != length) continue;
          bool same = true;
          for (std::size_t k = 0; same && k < length; ++k) {
            const Word& w = l.words[at + k];
            const std::size_t b = u[w.first].begin, e = u[w.last - 1].end;
            same = key_of((*words)[k], folded) == key_of(line.substr(b, e - b), folded);
          }
          if (!same) continue;
          const std::string& other = english ? p.galactic : p.english;
          return PhraseMatch{
              length,
              folded ? with_capitals(other, line.substr(from, to - from)) : other};
        }
      }
    }
  }
  return std::nullopt;
}

/// A piece of a word as written: a translation, an untranslated part, or a
/// hyphen or possessive ending kept as it was.
enum class PieceKind { translated, untranslated, kept };
struct Piece {
  std::string text;
  PieceKind kind;
};

/// How a word or part is written, and whether any piece of it is
/// translated.
struct Rendering {
  std::vector<Piece> pieces;
  bool any_translated = false;
};

Rendering untranslated(std::string_view part) {
  return {{{std::string(part), PieceKind::untranslated}}, false};
}

Rendering render(const Request& r, std::string_view part);

/// A word or part with no match as a whole: a possessive ending `'s`/`’s`
/// kept after the translation of what comes before it; else each run between
/// hyphens rendered, the hyphens kept; else (or when no piece is translated)
/// the whole left untranslated.
Rendering by_parts(const Request& r, std::string_view part) {
  const std::vector<Unit> u = decode(part);
  const std::size_t n = u.size();
  // With the ending, the hyphens are not tried on the whole: the part
  // before meets them itself.
  if (n >= 2 && is_apostrophe(u[n - 2]) && (is(u[n - 1], 's') || is(u[n - 1], 'S'))) {
    Rendering before = render(r, part.substr(0, u[n - 2].begin));
    if (!before.any_translated) return untranslated(part);
    before.pieces.push_back({std::string(part.substr(u[n - 2].begin)), PieceKind::kept});
    return before;
  }
  Rendering whole;
  std::size_t from = 0;
  bool hyphens = false;
  auto add_run = [&](std::size_t to) {
    Rendering run = render(r, part.substr(from, to - from));
    whole.any_translated = whole.any_translated || run.any_translated;
    for (Piece& p : run.pieces) whole.pieces.push_back(std::move(p));
  };
  for (const Unit& h : u) {
    if (!is_hyphen(h)) continue;
    hyphens = true;
    add_run(h.begin);
    whole.pieces.push_back(
        {std::string(part.substr(h.begin, h.end - h.begin)), PieceKind::kept});
    from = h.end;
  }
  if (!hyphens) return untranslated(part);
  add_run(part.size());
  return whole.any_translated ? whole : untranslated(part);
}

/// A word or part looked up as a whole, else by its parts.
Rendering render(const Request& r, std::string_view part) {
  if (std::optional<std::string> t = look_up(r, part, Shape::bare))
    return {{{std::move(*t), PieceKind::translated}}, true};
  return by_parts(r, part);
}

// ---------------------------------------------------------------------------
// Lines

/// True when `w` is a one-letter word to leave as it stands: a letter and
/// any marks, in an abbreviation (`a.m.`, `e.g.`: a full stop and a letter
/// directly after it, or a letter with any marks and a full stop directly
/// before it) or an initial (Lu, a full stop directly after it, and before
/// it, across white space only, a word whose first letter is Lu).
bool is_kept_letter(const Layout& l, const Word& w) {
  const std::vector<Unit>& u = l.units;
  if (!is_letter(u[w.first])) return false;
  for (std::size_t k = w.first + 1; k < w.last; ++k)
    if (!is_mark(u[k])) return false;
  // The characters around the word are looked at as they stand, even
  // where they belong to a link or an address.
  const bool stop_after = w.last < u.size() && is(u[w.last], '.');
  if (stop_after && w.last + 1 < u.size() && is_letter(u[w.last + 1])) return true;
  if (w.first >= 1 && is(u[w.first - 1], '.')) {
    std::size_t k = w.first - 1;
    while (k > 0 && is_mark(u[k - 1])) --k;
    if (k > 0 && is_letter(u[k - 1])) return true;
  }
  if (!stop_after || category(u[w.first]) != UTF8PROC_CATEGORY_LU) return false;
  std::size_t k = w.first;
  while (k > 0 && is_white_space(u[k - 1])) --k;
  // At least one white-space character, then the end of a word. Its first
  // letter must be Lu; a Lt (`ǅ`) does not count as upper case here.
  if (k == w.first || k == 0) return false;
  for (const Word& before : l.words) {
    if (before.last != k) continue;
    for (std::size_t j = before.first; j < before.last; ++j)
      if (is_letter(u[j])) return category(u[j]) == UTF8PROC_CATEGORY_LU;
    return false;
  }
  return false;
}

/// Where a translation goes: the text, and the list of marked words.
struct Output {
  TextMarks marks;
  std::string text;

  /// Bytes of the input, copied unless only the list is written.
  void copy(std::string_view bytes) {
    if (marks != TextMarks::list) text += bytes;
  }
  /// An untranslated word or part: marked when it holds a letter.
  void untranslated(std::string_view part) {
    if (marks == TextMarks::none || !holds_letter(part)) return copy(part);
    if (marks == TextMarks::brackets) {
      text += '[';
      text += part;
      text += ']';
    } else {
      text += part;
      text += '\n';
    }
  }
};

/// The translation of one line, without its line feed.
void translate_line(const Request& r, std::string_view line, Output& out) {
  const Layout l = split(line);
  const std::vector<Unit>& u = l.units;
  std::size_t cursor = 0;  // the bytes of the line dealt with so far
  auto replace = [&](std::size_t from, std::size_t to) {
    out.copy(line.substr(cursor, from - cursor));
    cursor = to;
  };
  for (std::size_t i = 0; i < l.words.size(); ++i) {
    const Word& w = l.words[i];
    // A phrase is tried first at every word, a one-letter word that would be
    // left as it stands included: the abbreviations and initials are of the
    // words no phrase took. The words a phrase takes are gone from the
    // scanning, which goes on after its last.
    if (r.phrases == TextPhrases::on) {
      if (std::optional<PhraseMatch> m = match_phrase(r, line, l, i)) {
        i += m->words - 1;
        replace(u[w.first].begin, u[l.words[i].last - 1].end);
        out.copy(m->translation);
        continue;
      }
    }
    if (is_kept_letter(l, w)) continue;  // copied with the bytes around it
    const std::size_t from = u[w.first].begin, to = u[w.last - 1].end;
    // The apostrophe forms: both apostrophes, the one after, the one before.
    // An apostrophe that the form of the word before took is not taken
    // again (two words never share one, but the check keeps that plain).
    const bool before =
        w.first > 0 && is_apostrophe(u[w.first - 1]) && u[w.first - 1].begin >= cursor;
    const bool after = w.last < u.size() && is_apostrophe(u[w.last]);
    struct Form {
      bool before, after;
      Shape shape;
    };
    std::vector<Form> forms;
    if (before && after) forms.push_back({true, true, Shape::both});
    if (after) forms.push_back({false, true, Shape::after});
    if (before) forms.push_back({true, false, Shape::before});
    bool found = false;
    for (const Form& f : forms) {
      const std::size_t b = f.before ? u[w.first - 1].begin : from;
      const std::size_t e = f.after ? u[w.last].end : to;
      if (std::optional<std::string> t = look_up(r, line.substr(b, e - b), f.shape)) {
        replace(b, e);
        out.copy(*t);
        found = true;
        break;
      }
    }
    if (found) continue;
    replace(from, to);
    const Rendering written = render(r, line.substr(from, to - from));
    for (const Piece& p : written.pieces) {
      if (p.kind == PieceKind::untranslated)
        out.untranslated(p.text);
      else
        out.copy(p.text);
    }
  }
  out.copy(line.substr(cursor));
}

}  // namespace

std::string translate_text(const std::vector<TextPair>& pairs, std::string_view input,
                           TextDirection direction, TextCase letter_case, TextMarks marks,
                           TextPhrases phrases) {
  const Request r{pairs, direction, letter_case, phrases};
  Output out{marks, {}};
  for (std::size_t start = 0;;) {
    const std::size_t lf = input.find('\n', start);
    translate_line(r, input.substr(start, lf == std::string_view::npos ? lf : lf - start),
                   out);
    if (lf == std::string_view::npos) break;
    out.copy("\n");
    start = lf + 1;
  }
  return std::move(out.text);
}

}  // namespace kez::oracle
