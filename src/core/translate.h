// Translation of a line of text, word by word.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "core/dictionary.h"
#include "core/lookup.h"

namespace kez {

/// Calls `fn(word)` for each word of `text` in order: each maximal run of
/// characters that are not separators.
template <class Fn>
void for_each_word(std::string_view text, Fn&& fn) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && is_separator(text[i])) ++i;
    std::size_t start = i;
    while (i < n && !is_separator(text[i])) ++i;
    if (i > start) fn(text.substr(start, i - start));
  }
}

/// The per-word rule, writing at `out`: the translation (a missed word in
/// square brackets), then one space. `out` must have room for
/// `t.text.size() + 3` bytes. Returns the end of what was written.
inline char* put_word(char* out, const Translation& t) {
  const bool missed = t.kind == Translation::kMissed;
  if (missed) *out++ = '[';
  std::memcpy(out, t.text.data(), t.text.size());
  out += t.text.size();
  if (missed) *out++ = ']';
  *out++ = ' ';
  return out;
}

/// The per-word rule: appends the translation of `word` under `mode` and
/// `CASE` (a missed word in square brackets), then one space, to `out`.
void append_word(std::string& out, const Dictionary& dict, std::string_view word,
                 int mode, int CASE);

/// Appends the translation of `line` to `out`: nothing when the line holds
/// fewer than 2 characters, otherwise each word by the per-word rule.
void append_translation(std::string& out, std::string_view line, const Dictionary& dict,
                        int mode, int CASE);

/// Makes `result` the translation of `line`, as `append_translation` gives it.
void transtring(std::string& result, std::string_view line, const Dictionary& dict,
                int mode, int CASE);

}  // namespace kez
