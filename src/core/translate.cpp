/*
 * Translates words and lines by appending to the caller's string.
 */
#include "core/translate.h"

namespace kez {

void append_word(std::string& out, const Dictionary& dict, std::string_view word,
                 Mode mode, Case letter_case) {
  const Translation t = translate_word(dict, word, mode, letter_case);
  const std::size_t size = out.size();
  // Makes room for the longest result, cut back below to what was written: a found "ab" gets 5
  // bytes here and keeps 3.
  out.resize(size + t.text.size() + kRuleExtra);
  char* end = put_word(out.data() + size, t);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

void append_translation(std::string& out, std::string_view line, const Dictionary& dict,
                        Mode mode, Case letter_case) {
  if (line.size() < 2) return;
  for_each_word(line, [&](std::string_view word) {
    append_word(out, dict, word, mode, letter_case);
  });
}

}  // namespace kez
