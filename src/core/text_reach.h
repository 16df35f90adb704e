// Which dictionary texts each translation can ever match: the one place
// that tells, for the tools that look at a dictionary as for the tables.
#pragma once

#include <string_view>

namespace kez {

/// True when a language file can hold `text` as a text of a pair: it holds
/// no double quote and no line feed.
bool language_file_can_hold(std::string_view text);

/// True when kez can match `text` in a stream of words (a file it
/// translates, a line at its prompt): it is not empty and holds no
/// separator (`kSeparators`, digits among them).
bool stream_can_match(std::string_view text);

/// True when kez can match `text` at all, given as one word on its command
/// line: it is not empty and does not begin with a space.
bool command_line_can_match(std::string_view text);

/// True when kezcat's text mode can match `text`: as one word
/// (`matchable_text`) or as a phrase (`phrase_words`).
bool text_mode_can_match(std::string_view text);

}  // namespace kez
