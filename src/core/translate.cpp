#include "core/translate.h"

namespace kez {

void append_word(std::string& out, const Dictionary& dict, std::string_view word,
                 int mode, int CASE) {
  Translation t = translate_word(dict, word, mode, CASE);
  if (t.kind == Translation::kMissed) {
    out.push_back('[');
    out.append(t.text);
    out.append("] ");
  } else {
    out.append(t.text);
    out.push_back(' ');
  }
}

void transtring(std::string& result, std::string_view line, const Dictionary& dict,
                int mode, int CASE) {
  result.clear();
  if (line.size() < 2) return;
  for_each_word(
      line, [&](std::string_view word) { append_word(result, dict, word, mode, CASE); });
}

}  // namespace kez
