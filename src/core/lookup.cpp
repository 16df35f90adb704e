#include "core/lookup.h"

#include "core/word_index.h"

namespace kez {
namespace {

/// Brackets `word` into `bad` and returns it.
std::string_view miss(std::string_view word, std::string& bad) {
  bad.clear();
  bad.push_back('[');
  bad.append(word);
  bad.push_back(']');
  return bad;
}

}  // namespace

int jcmp(std::string_view a, std::string_view b, int CASE) {
  if (CASE) return a.compare(b);
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = fold1(static_cast<unsigned char>(a[i]));
    unsigned char y = fold1(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

const vocent* find_by_eng(const Dictionary& dict, std::string_view word, int CASE) {
  return dict.find(kEngColumn, word, CASE);
}

const vocent* find_by_gal(const Dictionary& dict, std::string_view word, int CASE) {
  return dict.find(kGalColumn, word, CASE);
}

Translation translate_word(const Dictionary& dict, std::string_view word, int mode,
                           int CASE) {
  if (word.empty() || word.front() == ' ') return {Translation::kBlank, blank};
  return resolve(dict, dict.slots(word, CASE), word, mode);
}

std::string_view findgal(const Dictionary& dict, std::string_view word, int CASE,
                         std::string& bad) {
  const vocent* pair = find_by_eng(dict, word, CASE);
  return pair ? pair->gal : miss(word, bad);
}

std::string_view findeng(const Dictionary& dict, std::string_view word, int CASE,
                         std::string& bad) {
  const vocent* pair = find_by_gal(dict, word, CASE);
  return pair ? pair->eng : miss(word, bad);
}

std::string_view trans(const Dictionary& dict, std::string_view word, int mode, int CASE,
                       std::string& bad) {
  Translation t = translate_word(dict, word, mode, CASE);
  return t.kind == Translation::kMissed ? miss(t.text, bad) : t.text;
}

}  // namespace kez
