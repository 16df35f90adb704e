// The Unicode of text mode: strict UTF-8 decoding of our own; categories,
// simple case mappings, normalisation and case folding from utf8proc.
#include "core/text/unicode.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <new>

#include "core/ascii_case.h"

namespace kez::unicode {
namespace {

constexpr char32_t kApostrophes[] = {0x0027, 0x2019};
constexpr char32_t kHyphens[] = {0x002D, 0x2010, 0x2011};
constexpr char32_t kInvisibleJoiners[] = {0x00AD, 0x200C, 0x200D, 0x2060};

/// A range of code points, both ends included.
struct Range {
  char32_t first;
  char32_t last;
};

/// The White_Space property.
constexpr Range kWhiteSpace[] = {
    {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0},
    {0x1680, 0x1680}, {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F},
    {0x205F, 0x205F}, {0x3000, 0x3000},
};

template <std::size_t N>
constexpr bool among(char32_t code, const char32_t (&list)[N]) {
  return std::find(std::begin(list), std::end(list), code) != std::end(list);
}

bool white_space(char32_t code) {
  return std::any_of(std::begin(kWhiteSpace), std::end(kWhiteSpace),
                     [code](Range r) { return code >= r.first && code <= r.last; });
}

utf8proc_category_t category(char32_t code) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(code));
}

// utf8proc maps ß (U+00DF) to ẞ (U+1E9E) in upper and title case, on
// purpose; Unicode's simple mappings leave it as it is, and so do these.
constexpr char32_t kSharpS = 0x00DF;

/// The simple uppercase mapping of `code`.
char32_t simple_upper(char32_t code) {
  if (code == kSharpS) return code;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(code)));
}

/// The simple titlecase mapping of `code`.
char32_t simple_title(char32_t code) {
  if (code == kSharpS) return code;
  return static_cast<char32_t>(utf8proc_totitle(static_cast<utf8proc_int32_t>(code)));
}

/// The kind of the valid code point `code`, worked out from the lists and
/// its category.
Kind kind_of(char32_t code) {
  if (apostrophe(code) || hyphen(code) || invisible_joiner(code)) return Kind::joiner;
  if (white_space(code)) return Kind::white_space;
  switch (category(code)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_CO:
      return Kind::word;
    default:
      return Kind::other;
  }
}

/// The kinds of the ASCII characters, looked up by `kind` in place of the
/// lists and the category.
const std::array<Kind, 0x80>& ascii_kinds() {
  static const std::array<Kind, 0x80> kinds = [] {
    std::array<Kind, 0x80> k{};
    for (char32_t code = 0; code < 0x80; ++code) k[code] = kind_of(code);
    return k;
  }();
  return kinds;
}

/// True when every byte of `text` is ASCII.
bool ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char b) { return static_cast<unsigned char>(b) < 0x80; });
}

/// Frees what utf8proc_map allocated.
struct FreeMapped {
  void operator()(utf8proc_uint8_t* p) const noexcept { std::free(p); }
};

constexpr auto kNfc = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
constexpr auto kNfcFolded = static_cast<utf8proc_option_t>(
    UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);

/// Appends `run`, valid UTF-8, to `out` as utf8proc_map makes it with
/// `options`. Throws std::bad_alloc when utf8proc runs out of memory; on any
/// other failure (none is known for valid UTF-8) appends `run` as it is.
void append_mapped(std::string_view run, utf8proc_option_t options, std::string& out) {
  utf8proc_uint8_t* raw = nullptr;
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(run.data()),
                   static_cast<utf8proc_ssize_t>(run.size()), &raw, options);
  const std::unique_ptr<utf8proc_uint8_t, FreeMapped> mapped(raw);
  if (n == UTF8PROC_ERROR_NOMEM) throw std::bad_alloc();
  if (n < 0) {
    out += run;
    return;
  }
  out.append(reinterpret_cast<const char*>(mapped.get()), static_cast<std::size_t>(n));
}

/// True when the valid UTF-8 `run` is NFC as it stands because all its
/// characters are below U+0300 (the bytes of their UTF-8 are below 0xCC):
/// no character there has a combining class or a quick check for NFC other
/// than Yes, so no text of them changes under NFC.
bool nfc_as_it_stands(std::string_view run) {
  return std::all_of(run.begin(), run.end(),
                     [](char b) { return static_cast<unsigned char>(b) < 0xCC; });
}

/// True when no character of the valid UTF-8 `run` has a case folding.
bool unfolded(std::string_view run) {
  for (std::size_t at = 0; at < run.size();) {
    const Char c = decode(run, at);
    const utf8proc_property_t* p =
        utf8proc_get_property(static_cast<utf8proc_int32_t>(c.code));
    if (p->casefold_seqindex != UINT16_MAX) return false;
    at += c.size;
  }
  return true;
}

/// Appends `run`, valid UTF-8, in NFC to `out`.
void append_nfc(std::string_view run, std::string& out) {
  if (nfc_as_it_stands(run))
    out += run;
  else
    append_mapped(run, kNfc, out);
}

/// Appends the ASCII `run` with A to Z as a to z to `out`.
void append_ascii_folded(std::string_view run, std::string& out) {
  for (char b : run) out += fold_char(b, Case::fold);
}

/// Goes through `word` as its keys take it: calls `run(text)` for each
/// maximal run of valid UTF-8, with U+2019 as U+0027 and the invisible
/// joiners left out, and `byte(b)` for each byte that is not valid UTF-8,
/// in their order in `word`.
template <class Run, class Byte>
void for_each_run(std::string_view word, Run&& run, Byte&& byte) {
  std::string text;
  for (std::size_t at = 0; at < word.size();) {
    const Char c = decode(word, at);
    if (!c.valid) {
      if (!text.empty()) run(std::string_view(text));
      text.clear();
      byte(word[at]);
    } else if (apostrophe(c.code)) {
      text += '\'';
    } else if (!invisible_joiner(c.code)) {
      text.append(word, at, c.size);
    }
    at += c.size;
  }
  if (!text.empty()) run(std::string_view(text));
}

/// `text` with each valid character `c` as `map(c)`; bytes that are not
/// valid UTF-8 as they are.
template <class Map>
std::string map_chars(std::string_view text, Map&& map) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Char c = decode(text, at);
    if (c.valid)
      encode(map(c.code), out);
    else
      out += text[at];
    at += c.size;
  }
  return out;
}

}  // namespace

Char decode_non_ascii(std::string_view text, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
  const std::size_t left = text.size() - at;
  const Char invalid{p[0], 1, false};
  // The sequence's length, the lead byte's bits, and the range of the second
  // byte, which rules out overlong forms, surrogates and code points past
  // U+10FFFF.
  std::uint8_t size;
  char32_t code;
  unsigned char low = 0x80, high = 0xBF;
  // A continuation byte, the overlong leads C0 C1, or a lead past U+10FFFF.
  if (p[0] < 0xC2 || p[0] > 0xF4) return invalid;
  if (p[0] < 0xE0) {
    size = 2;
    code = p[0] & 0x1F;
  } else if (p[0] < 0xF0) {
    size = 3;
    code = p[0] & 0x0F;
    if (p[0] == 0xE0) low = 0xA0;   // below U+0800: overlong
    if (p[0] == 0xED) high = 0x9F;  // U+D800 to U+DFFF: surrogates
  } else {
    size = 4;
    code = p[0] & 0x07;
    if (p[0] == 0xF0) low = 0x90;   // below U+10000: overlong
    if (p[0] == 0xF4) high = 0x8F;  // past U+10FFFF
  }
  if (left < size || p[1] < low || p[1] > high) return invalid;
  code = (code << 6) | (p[1] & 0x3F);
  for (std::size_t i = 2; i < size; ++i) {
    if ((p[i] & 0xC0) != 0x80) return invalid;
    code = (code << 6) | (p[i] & 0x3F);
  }
  return Char{code, size, true};
}

void encode(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

Kind kind(const Char& c) {
  if (!c.valid) return Kind::word;
  if (c.code < 0x80) return ascii_kinds()[c.code];
  return kind_of(c.code);
}

bool invisible_joiner(char32_t code) {
  return among(code, kInvisibleJoiners);
}
bool apostrophe(char32_t code) {
  return among(code, kApostrophes);
}
bool hyphen(char32_t code) {
  return among(code, kHyphens);
}

bool phrase_space(const Char& c) {
  return c.valid && (c.code == '\t' || category(c.code) == UTF8PROC_CATEGORY_ZS);
}

bool letter(const Char& c) {
  if (!c.valid) return false;
  const utf8proc_category_t cat = category(c.code);
  return cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO;
}
bool mark(const Char& c) {
  if (!c.valid) return false;
  const utf8proc_category_t cat = category(c.code);
  return cat >= UTF8PROC_CATEGORY_MN && cat <= UTF8PROC_CATEGORY_ME;
}
bool upper(const Char& c) {
  return c.valid && category(c.code) == UTF8PROC_CATEGORY_LU;
}
bool title(const Char& c) {
  return c.valid && category(c.code) == UTF8PROC_CATEGORY_LT;
}
bool counted_cased(const Char& c) {
  if (!c.valid) return false;
  switch (category(c.code)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LT:
      return true;
    case UTF8PROC_CATEGORY_LL:
      return simple_upper(c.code) != c.code;
    default:
      return false;
  }
}
bool cased(const Char& c) {
  if (!c.valid) return false;
  const utf8proc_category_t cat = category(c.code);
  return cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LT;
}

std::string exact_key(std::string_view word) {
  if (ascii(word)) return std::string(word);
  std::string key;
  key.reserve(word.size());
  for_each_run(
      word, [&](std::string_view run) { append_nfc(run, key); },
      [&](char b) { key += b; });
  return key;
}

std::string folded_key(std::string_view word) {
  std::string key;
  key.reserve(word.size());
  if (ascii(word)) {
    append_ascii_folded(word, key);
    return key;
  }
  std::string nfc;
  for_each_run(
      word,
      [&](std::string_view run) {
        if (ascii(run)) {
          append_ascii_folded(run, key);
          return;
        }
        nfc.clear();
        append_nfc(run, nfc);
        // Text in NFC whose characters do not fold is its own folded key.
        if (unfolded(nfc))
          key += nfc;
        else
          append_mapped(nfc, kNfcFolded, key);
      },
      [&](char b) { key += b; });
  return key;
}

std::string carry_capitals(std::string_view word, std::string_view translation) {
  std::size_t counted = 0;
  bool all_upper = true;
  bool first_found = false;
  bool first_capital = false;  // the first cased letter is Lu or Lt
  for (std::size_t at = 0; at < word.size();) {
    const Char c = decode(word, at);
    if (counted_cased(c)) {
      ++counted;
      all_upper = all_upper && upper(c);
    }
    if (!first_found && cased(c)) {
      first_found = true;
      first_capital = upper(c) || title(c);
    }
    at += c.size;
  }
  if (counted >= 2 && all_upper) return map_chars(translation, simple_upper);
  if (!first_capital) return std::string(translation);
  for (std::size_t at = 0; at < translation.size();) {
    const Char c = decode(translation, at);
    if (cased(c)) {
      std::string out(translation.substr(0, at));
      encode(simple_title(c.code), out);
      out += translation.substr(at + c.size);
      return out;
    }
    at += c.size;
  }
  return std::string(translation);
}

std::string_view unicode_version() {
  return utf8proc_unicode_version();
}

}  // namespace kez::unicode
