// The Unicode that text mode needs, from utf8proc: decoding UTF-8 strictly,
// the classes of characters that make and separate words, the two keys a
// word is looked up by, and the capitals a translation takes over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kez::unicode {

/// One character of a text as UTF-8 reads it: a code point of valid UTF-8
/// (RFC 3629: shortest form, no surrogates, at most U+10FFFF), or a single
/// byte that is not part of valid UTF-8 (`valid` false, `code` the byte).
struct Char {
  char32_t code = 0;
  std::uint8_t size = 1;  // bytes it takes, 1 to 4
  bool valid = true;
};

/// True when every byte of `text` is ASCII (below 0x80).
inline bool is_ascii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

/// `decode` of a character whose first byte is not ASCII (0x80 or more).
Char decode_non_ascii(std::string_view text, std::size_t at);

/// The character of `text` that starts at byte `at` (< text.size()). A lead
/// byte whose sequence is overlong, a surrogate, past U+10FFFF, cut short by
/// the end of `text` or by a byte that does not continue it, a continuation
/// byte on its own, and the bytes C0, C1 and F5 to FF are each one invalid
/// byte. ASCII and two-byte characters are decoded here, the rest by
/// `decode_non_ascii`.
inline Char decode(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return Char{byte, 1, true};
  // Two bytes, as most letters past ASCII take: a lead C2 to DF and a
  // continuation byte are always valid.
  if (byte >= 0xC2 && byte <= 0xDF && at + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if ((next & 0xC0) == 0x80)
      return Char{static_cast<char32_t>((byte & 0x1F) << 6 | (next & 0x3F)), 2, true};
  }
  return decode_non_ascii(text, at);
}

/// True when `text` is valid UTF-8 throughout: `decode` finds no invalid
/// byte in it.
inline bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Char c = decode(text, at);
    if (!c.valid) return false;
    at += c.size;
  }
  return true;
}

/// Appends the UTF-8 of `code` (a valid code point) to `out`.
void encode(char32_t code, std::string& out);

/// What a character is to the word rules.
enum class Kind : std::uint8_t {
  word,         // a letter (L), a mark (M), a decimal digit (Nd), private use
                // (Co), or a byte that is not valid UTF-8
  joiner,       // ' U+2019 - U+2010 U+2011 U+00AD U+200C U+200D U+2060: part
                // of a word only between two word characters
  white_space,  // the White_Space property
  other,        // everything else: punctuation, symbols, controls, ...
};

/// The kind of `c`.
Kind kind(const Char& c);

/// True for the joiners that are left out of a word's keys: U+00AD, U+200C,
/// U+200D, U+2060.
bool invisible_joiner(char32_t code);
/// True for U+0027 and U+2019.
bool apostrophe(char32_t code);
/// True for U+002D, U+2010 and U+2011.
bool hyphen(char32_t code);

/// True for a tab or a space separator (general category Zs): what may stand
/// between the words of a phrase in a text.
bool phrase_space(const Char& c);

/// True for a letter (general category L); a byte that is not valid UTF-8 is
/// none.
bool letter(const Char& c);
/// True for a mark (general category M).
bool mark(const Char& c);
/// True for an upper-case letter (Lu).
bool upper(const Char& c);
/// True for a title-case letter (Lt).
bool title(const Char& c);
/// True for a cased letter as the capitals rule counts them: Lu, Lt, and an
/// Ll that has a simple uppercase mapping (so `ß` is none).
bool counted_cased(const Char& c);
/// True for Lu, Ll or Lt.
bool cased(const Char& c);

/// The exact key of `word`: U+2019 as U+0027, the invisible joiners left
/// out, then each run of valid UTF-8 in NFC (a byte that is not valid UTF-8
/// stays as it is).
std::string exact_key(std::string_view word);
/// The folded key of `word`: its exact key after full case folding
/// (CaseFolding.txt statuses C and F, not T), in NFC again.
/// Both keys fail only when memory runs out (std::bad_alloc); a word of
/// ASCII alone costs no allocation but its key's.
std::string folded_key(std::string_view word);

/// `translation` with the capitals of `word`, for a translation found by the
/// folded key: a word with at least two counted cased letters, all of them
/// Lu, gives the translation in upper case (each character by its simple
/// uppercase mapping); else a word whose first cased letter is Lu or Lt gives
/// the translation with its first cased letter by its simple titlecase
/// mapping; else the translation as it is.
std::string carry_capitals(std::string_view word, std::string_view translation);

/// The version of Unicode whose data all of the above follow (utf8proc's),
/// such as "15.0.0".
std::string_view unicode_version();

}  // namespace kez::unicode
