// The word rules of the translation that keeps the text, for one character
// at a time: which characters make words, which join them, which are white
// space. ASCII is answered from a table; other characters from Unicode.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/text/unicode.h"

namespace kez::words {

/// Facts about an ASCII byte.
enum AsciiFlag : std::uint8_t {
  kWord = 1,         // letter or digit
  kJoiner = 2,       // ' or -
  kWhite = 4,        // tab, line feed, vertical tab, form feed, carriage return, space
  kLetter = 8,       // A-Z, a-z
  kUpper = 16,       // A-Z
  kSchemeChar = 32,  // letter, digit, + - .
  kMayAddress = 64,  // @ : w W, which an address or a URL needs
};

/// The flags of every ASCII byte.
inline constexpr std::array<std::uint8_t, 128> kAscii = [] {
  std::array<std::uint8_t, 128> t{};
  for (int c = 0; c < 128; ++c) {
    std::uint8_t f = 0;
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    const bool digit = c >= '0' && c <= '9';
    if (upper || lower || digit) f |= kWord | kSchemeChar;
    if (upper || lower) f |= kLetter;
    if (upper) f |= kUpper;
    if (c == '\'' || c == '-') f |= kJoiner;
    if (c == '+' || c == '-' || c == '.') f |= kSchemeChar;
    if ((c >= 9 && c <= 13) || c == ' ') f |= kWhite;
    if (c == '@' || c == ':' || c == 'w' || c == 'W') f |= kMayAddress;
    t[static_cast<std::size_t>(c)] = f;
  }
  return t;
}();

/// The kind of every ASCII byte, from its flags.
inline constexpr std::array<unicode::Kind, 128> kAsciiKind = [] {
  std::array<unicode::Kind, 128> t{};
  for (std::size_t c = 0; c < 128; ++c) {
    const std::uint8_t f = kAscii[c];
    t[c] = (f & kWord)     ? unicode::Kind::word
           : (f & kJoiner) ? unicode::Kind::joiner
           : (f & kWhite)  ? unicode::Kind::white_space
                           : unicode::Kind::other;
  }
  return t;
}();

/// One character of a text with what the word rules need of it.
struct Char {
  std::uint32_t at = 0;  // its first byte, from the start of its run
  unicode::Char c;
  unicode::Kind kind = unicode::Kind::other;
};

/// The character of `text` at byte `at`, classified.
inline Char char_at(std::string_view text, std::size_t at) {
  const auto b = static_cast<unsigned char>(text[at]);
  Char ch;
  ch.at = static_cast<std::uint32_t>(at);
  if (b < 0x80) {
    ch.c = {b, 1, true};
    ch.kind = kAsciiKind[b];
    return ch;
  }
  ch.c = unicode::decode(text, at);
  ch.kind = unicode::kind(ch.c);
  return ch;
}

/// True for an apostrophe, U+0027 or U+2019.
inline bool apostrophe(const Char& ch) {
  return ch.c.valid && unicode::apostrophe(ch.c.code);
}

/// True for a letter (category L); ASCII from the table.
inline bool letter(const Char& ch) {
  return ch.c.code < 0x80 && ch.c.valid ? (kAscii[ch.c.code] & kLetter) != 0
                                        : unicode::letter(ch.c);
}

/// True for an upper-case letter (Lu); ASCII from the table.
inline bool upper(const Char& ch) {
  return ch.c.code < 0x80 && ch.c.valid ? (kAscii[ch.c.code] & kUpper) != 0
                                        : unicode::upper(ch.c);
}

/// True for a mark (category M); no ASCII character is one.
inline bool mark(const Char& ch) {
  return !(ch.c.code < 0x80 && ch.c.valid) && unicode::mark(ch.c);
}

/// True for the ASCII character `code`.
inline bool is(const Char& ch, char code) {
  return ch.c.valid && ch.c.code == static_cast<char32_t>(code);
}

}  // namespace kez::words
