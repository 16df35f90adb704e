// What the word rules ask of a character, from a table: its kind, whether it
// is a letter, an upper-case letter or a mark, and whether it is simple, a
// character whose keys are worked out without normalisation (see `Fact`).
// The table is filled from unicode.h page by page, each page on its first
// use, so a text pays only for the scripts it has; and `simple_keys` gives
// the keys of a word of simple characters from it, with no call to utf8proc.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/text/unicode.h"

namespace kez::unicode {

class FactTable;

/// What the word rules need of one character.
///
/// A code point is simple when its exact key is itself (it is NFC alone, and
/// neither U+2019 nor an invisible joiner), when it cannot compose with a
/// character before it nor be reordered against a neighbour (canonical
/// combining class 0, not a mark, and not a Hangul vowel or final consonant
/// jamo, U+1161 to U+1175 or U+11A8 to U+11C2: so its quick check for NFC is
/// Yes), and when its folded key is one code point, its fold, that is all of
/// the above but the last (U+0390, whose full case folding is its canonical
/// decomposition, is its own fold; U+00DF, which folds to "ss", has none).
/// A text of simple code points is then NFC as it stands, its exact key is
/// itself, and its folded key is the text with each code point by its fold:
/// the keys of unicode.h, with no normalisation.
class Fact {
 public:
  /// The kind, as `unicode::kind` gives it.
  Kind kind() const { return static_cast<Kind>((bits_ >> kKindShift) & 3); }
  /// True for a letter (L), as `unicode::letter`.
  bool letter() const { return (bits_ & kLetter) != 0; }
  /// True for an upper-case letter (Lu), as `unicode::upper`.
  bool upper() const { return (bits_ & kUpper) != 0; }
  /// True for a mark (M), as `unicode::mark`.
  bool mark() const { return (bits_ & kMark) != 0; }
  /// True for a simple code point.
  bool simple() const { return (bits_ & kSimple) != 0; }
  /// The fold of a simple code point (itself when it does not fold); 0 for
  /// any other.
  char32_t fold() const { return bits_ & kCodeMask; }
  /// The UTF-8 of `fold()`; empty when the code point is not simple.
  std::string_view fold_utf8() const { return {utf8_.data(), (bits_ >> kSizeShift) & 7}; }

 private:
  friend class FactTable;
  friend bool simple_keys(std::string_view, FactTable&, std::string&);

  static constexpr std::uint32_t kCodeMask = 0x1FFFFF;  // the fold, bits 0 to 20
  static constexpr int kKindShift = 21;                 // the kind, bits 21 and 22
  static constexpr std::uint32_t kLetter = 1u << 23;
  static constexpr std::uint32_t kUpper = 1u << 24;
  static constexpr std::uint32_t kMark = 1u << 25;
  static constexpr std::uint32_t kSimple = 1u << 26;
  static constexpr int kSizeShift = 27;  // the fold's UTF-8 length, bits 27 to 29
  static constexpr std::uint32_t kResized = 1u << 30;  // not the character's length

  std::uint32_t bits_ = 0;
  std::array<char, 4> utf8_{};  // the fold's UTF-8, zeros after it
};

/// The facts of every code point, a page of 256 of them made on the first
/// lookup in it. A table belongs to one user at a time: it is not locked,
/// and a lookup may fill a page, so each thread (each engine) has its own.
/// The table holds a pointer for each of the 0x1100 pages (some 35 KB) and
/// 2 KB for each page made; a lookup in a page that is made is two loads.
class FactTable {
 public:
  FactTable();
  ~FactTable();
  FactTable(const FactTable&) = delete;
  FactTable& operator=(const FactTable&) = delete;

  /// The facts of `code`, a code point up to U+10FFFF. A surrogate, which
  /// `decode` never gives, is of kind `other` and nothing else. Throws
  /// std::bad_alloc when the page cannot be made.
  Fact of(char32_t code) {
    const Page* page = pages_[code >> 8].get();
    if (page == nullptr) [[unlikely]]
      page = &make_page(code >> 8);
    return page->facts[code & 0xFF];
  }

  /// The facts of `c`: those of its code point, or for a byte that is not
  /// valid UTF-8 the kind `word` and nothing else (it is not simple, though
  /// `simple_keys` takes it, as the keys keep it as it is).
  Fact of(const Char& c) { return c.valid ? of(c.code) : invalid_byte(); }

 private:
  struct Page {
    std::array<Fact, 256> facts;
  };

  static Fact invalid_byte() {
    Fact f;
    f.bits_ = static_cast<std::uint32_t>(Kind::word) << Fact::kKindShift;
    return f;
  }

  const Page& make_page(std::size_t page);

  std::array<std::unique_ptr<Page>, 0x1100> pages_;
};

/// The keys of `word` from `facts`, when every character of it is ASCII, a
/// simple code point or a byte that is not valid UTF-8: then `word` is its
/// own exact key, `folded` is set to its folded key (each ASCII letter A to
/// Z as a to z, each simple code point by its fold, each invalid byte as it
/// is), the same as `exact_key` and `folded_key` give, and the result is
/// true. Else the result is false, `folded` is left unspecified, and the
/// keys are for `exact_key` and `folded_key` to work out. Throws
/// std::bad_alloc when memory runs out.
bool simple_keys(std::string_view word, FactTable& facts, std::string& folded);

/// Sets `exact` and `folded` to the keys of `text`, as `exact_key` and
/// `folded_key` give them: by `simple_keys` when it can, else by
/// normalisation. Throws std::bad_alloc when memory runs out.
void keys_of(std::string_view text, FactTable& facts, std::string& exact,
             std::string& folded);

}  // namespace kez::unicode
