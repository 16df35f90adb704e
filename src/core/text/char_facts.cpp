// The table of character facts, filled from unicode.h and utf8proc, and the
// keys of a word of simple characters.
#include "core/text/char_facts.h"

#include <utf8proc.h>

#include <cstring>

#include "core/ascii_case.h"

namespace kez::unicode {
namespace {

static_assert(static_cast<unsigned>(Kind::other) < 4, "a kind takes two bits");

bool surrogate(char32_t code) {
  return code >= 0xD800 && code <= 0xDFFF;
}

/// True for the Hangul jamo that compose with the jamo before them: the
/// vowels U+1161 to U+1175 and the final consonants U+11A8 to U+11C2. With
/// the marks they are all the characters whose quick check for NFC is
/// Maybe.
bool hangul_vowel_or_final(char32_t code) {
  return (code >= 0x1161 && code <= 0x1175) || (code >= 0x11A8 && code <= 0x11C2);
}

/// The UTF-8 of `code`.
std::string utf8(char32_t code) {
  std::string out;
  encode(code, out);
  return out;
}

/// True when `code` is simple but for its fold: its exact key is itself, and
/// it neither composes with what comes before it nor is reordered.
bool stable_alone(char32_t code) {
  // U+2019 is U+0027 in the keys.
  if (surrogate(code) || code == 0x2019 || invisible_joiner(code)) return false;
  const Char c{code, 1, true};
  if (mark(c) || hangul_vowel_or_final(code)) return false;
  if (utf8proc_get_property(static_cast<utf8proc_int32_t>(code))->combining_class != 0)
    return false;
  const std::string text = utf8(code);
  return exact_key(text) == text;
}

}  // namespace

FactTable::FactTable() = default;
FactTable::~FactTable() = default;

const FactTable::Page& FactTable::make_page(std::size_t page) {
  auto made = std::make_unique<Page>();
  for (char32_t low = 0; low < 256; ++low) {
    const char32_t code = static_cast<char32_t>(page << 8) | low;
    Fact& f = made->facts[low];
    if (surrogate(code)) {
      f.bits_ = static_cast<std::uint32_t>(Kind::other) << Fact::kKindShift;
      continue;
    }
    const Char c{code, 1, true};
    std::uint32_t bits = static_cast<std::uint32_t>(kind(c)) << Fact::kKindShift;
    if (letter(c)) bits |= Fact::kLetter;
    if (upper(c)) bits |= Fact::kUpper;
    if (mark(c)) bits |= Fact::kMark;
    if (stable_alone(code)) {
      const std::string key = folded_key(utf8(code));
      const Char fold = decode(key, 0);
      if (fold.valid && fold.size == key.size() && stable_alone(fold.code)) {
        bits |= Fact::kSimple | fold.code |
                static_cast<std::uint32_t>(key.size()) << Fact::kSizeShift;
        if (key.size() != utf8(code).size()) bits |= Fact::kResized;
        std::memcpy(f.utf8_.data(), key.data(), key.size());
      }
    }
    f.bits_ = bits;
  }
  pages_[page] = std::move(made);
  return *pages_[page];
}

bool simple_keys(std::string_view word, FactTable& facts, std::string& folded) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const char* in = word.data();
  const std::size_t n = word.size();
  // Room for the key as long as the word, and for eight bytes written at
  // once past its end; a fold longer than its character makes more.
  // (`size` is kept here, as every byte written could change a string's.)
  std::size_t size = n + 8;
  folded.resize(size);
  char* out = folded.data();
  std::size_t w = 0;
  auto room = [&](std::size_t bytes) {
    if (w + bytes <= size) [[likely]]
      return;
    size = 2 * size + bytes;
    folded.resize(size);
    out = folded.data();
  };
  for (std::size_t at = 0; at < n;) {
    const auto b = static_cast<unsigned char>(in[at]);
    if (b < 0x80) {
      // ASCII eight bytes at a time where it can, else a byte.
      std::uint64_t x;
      if (n - at >= 8 && (std::memcpy(&x, in + at, 8), (x & kHigh) == 0)) {
        room(8);
        x = fold8(x);
        std::memcpy(out + w, &x, 8);
        w += 8;
        at += 8;
      } else {
        room(1);
        out[w++] = static_cast<char>(fold_byte(b));
        ++at;
      }
      continue;
    }
    room(4);
    const Char c = decode(word, at);
    if (!c.valid) {
      out[w++] = static_cast<char>(b);
      ++at;
      continue;
    }
    const Fact f = facts.of(c.code);
    if (!f.simple()) return false;
    std::memcpy(out + w, f.utf8_.data(), 4);
    // Most folds are as long as their characters: taken from the character,
    // the length waits for no load of the table.
    if ((f.bits_ & Fact::kResized) == 0) [[likely]]
      w += c.size;
    else
      w += (f.bits_ >> Fact::kSizeShift) & 7;
    at += c.size;
  }
  folded.resize(w);
  return true;
}

void keys_of(std::string_view text, FactTable& facts, std::string& exact,
             std::string& folded) {
  if (simple_keys(text, facts, folded)) {
    exact.assign(text);
    return;
  }
  exact = exact_key(text);
  folded = folded_key(text);
}

}  // namespace kez::unicode
