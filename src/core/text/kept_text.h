// A whole text translated in memory by the translation that keeps the text,
// for callers that hold the text already (a service's requests).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/text_translator.h"
#include "core/text/word_forms.h"

namespace kez {

/// A text's translation, and where the words the dictionary lacks lie in it
/// when they were asked for.
struct KeptTranslation {
  std::string text;
  std::vector<MissAt> misses;
};

/// Translates `text` whole by `forms`, the same bytes as the filter writes
/// for it; with `note_misses`, where each miss that holds a letter lies in
/// the translation. Throws std::bad_alloc when memory runs out.
KeptTranslation translate_kept(std::shared_ptr<const WordForms> forms,
                               std::string_view text, bool note_misses);

}  // namespace kez
