// The per-word rule of every translation: the partner of a word found, the
// word itself in square brackets when missed, then one space.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace kez {

/// What one word translates to: a text of the table, the word itself as a
/// miss, or `kBlankText`.
struct Translation {
  enum Kind { kFound, kMissed, kBlank };
  Kind kind;
  std::string_view text;  ///< the partner when found, the word when missed
};

/// The result for an empty word, or one that starts with a space.
inline constexpr std::string_view kBlankText = " ";

/// The marks around a missed word, and what follows every word.
inline constexpr char kMissedOpen = '[';
inline constexpr char kMissedClose = ']';
inline constexpr char kAfterWord = ' ';

/// The most bytes the rule adds to a translation's text.
inline constexpr std::size_t kRuleExtra = 3;

/// Writes the translation `t` at `out` under the rule. `out` must have room
/// for `t.text.size() + kRuleExtra` bytes. Returns the end of what was written.
inline char* put_word(char* out, const Translation& t) {
  const bool missed = t.kind == Translation::kMissed;
  if (missed) *out++ = kMissedOpen;
  std::memcpy(out, t.text.data(), t.text.size());
  out += t.text.size();
  if (missed) *out++ = kMissedClose;
  *out++ = kAfterWord;
  return out;
}

}  // namespace kez
