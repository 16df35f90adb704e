/*
 * Judges a text by its content alone, consulting no dictionary, with a separate test for each way
 * a text is read.
 */
#include "core/text_reach.h"

#include <algorithm>

#include "core/separators.h"
#include "core/text/compiled_dictionary.h"
#include "core/text/phrase_table.h"

namespace kez {

bool language_file_can_hold(std::string_view text) {
  return text.find_first_of("\"\n") == std::string_view::npos;
}

bool stream_can_match(std::string_view text) {
  return !text.empty() && std::none_of(text.begin(), text.end(), is_separator);
}

bool command_line_can_match(std::string_view text) {
  // Only the first character counts: "a b" passes here but fails `stream_can_match`.
  return !text.empty() && text.front() != ' ';
}

bool text_mode_can_match(std::string_view text) {
  return matchable_text(text) || phrase_words(text).has_value();
}

}  // namespace kez
