// The plain meaning of kezcat's text mode, which the text engine is checked
// against by the tests and the fuzz targets: the input copied with each
// translated word replaced, and, when asked, each translated phrase. Simple
// and slow on purpose: it decodes UTF-8 by itself, asks utf8proc alone for
// categories, normal forms and case mappings, and finds a word or a phrase
// by scanning every pair and working out both texts' keys on the spot, a
// phrase by trying every length at every word. It shares no code with what
// it checks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kez::oracle {

/// One pair of the dictionary, its texts as the language file gives them.
struct TextPair {
  std::string english;
  std::string galactic;
};

/// Which keys a word is looked up by: the exact key, then the folded key
/// (the default); the folded key only (-c); the exact key only, capitals
/// never carried (-s).
enum class TextCase { both, fold_only, exact_only };

/// What is written for the words: the text with its translations (the
/// default); with each untranslated word or part that holds a letter in
/// square brackets (-m); or only those words and parts, one per line, in
/// text order (-l).
enum class TextMarks { none, brackets, list };

/// Which columns a word is looked for in. `english`: the English column,
/// giving the galactic text; `galactic`: the galactic column, giving the
/// English text; `automatic`: the English column, then the galactic one, a
/// match giving the other column's text.
enum class TextDirection { english, galactic, automatic };

/// Whether dictionary texts of two or more words, separated by single
/// spaces, are matched as phrases: across tabs and space separators, the
/// longest match first, in one pass (`on`); or never, only texts of one
/// word matching (`off`).
enum class TextPhrases { off, on };

/// The text-mode translation of `input` with `pairs` (the first pair that
/// matches wins): each line (up to and without its line feed; the last one
/// may lack one) by itself, its words (and under `TextPhrases::on` its
/// phrases) found, looked up and replaced, every other byte copied unchanged
/// and in order. Under `TextMarks::list`, only the words and parts that
/// `TextMarks::brackets` would mark, each followed by a line feed. Takes any
/// bytes, never fails; throws std::bad_alloc when memory runs out.
std::string translate_text(const std::vector<TextPair>& pairs, std::string_view input,
                           TextDirection direction, TextCase letter_case, TextMarks marks,
                           TextPhrases phrases = TextPhrases::off);

}  // namespace kez::oracle
