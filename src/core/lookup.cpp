#include "core/lookup.h"

namespace kez {
namespace {

inline char fold(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

/// Brackets `word` into `bad` and returns it.
std::string_view miss(std::string_view word, std::string& bad) {
  bad.assign("[").append(word).append("]");
  return bad;
}

template <std::string vocent::*Key>
const vocent* scan(const Dictionary& dict, std::string_view word, int CASE) {
  for (const vocent& pair : dict.voc()) {
    if (jcmp(pair.*Key, word, CASE) == 0) return &pair;
  }
  return nullptr;
}

}  // namespace

int jcmp(std::string_view a, std::string_view b, int CASE) {
  if (CASE) return a.compare(b);
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(fold(a[i]));
    unsigned char y = static_cast<unsigned char>(fold(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

const vocent* find_by_eng(const Dictionary& dict, std::string_view word, int CASE) {
  return scan<&vocent::eng>(dict, word, CASE);
}

const vocent* find_by_gal(const Dictionary& dict, std::string_view word, int CASE) {
  return scan<&vocent::gal>(dict, word, CASE);
}

Translation translate_word(const Dictionary& dict, std::string_view word, int mode,
                           int CASE) {
  if (word.empty() || word.front() == ' ') return {Translation::kBlank, blank};
  if (mode != kGalacticInput) {
    if (const vocent* pair = find_by_eng(dict, word, CASE))
      return {Translation::kFound, pair->gal};
    if (mode == kEnglishInput) return {Translation::kMissed, word};
  }
  if (const vocent* pair = find_by_gal(dict, word, CASE))
    return {Translation::kFound, pair->eng};
  return {Translation::kMissed, word};
}

std::string_view findgal(const Dictionary& dict, std::string_view word, int CASE,
                         std::string& bad) {
  const vocent* pair = find_by_eng(dict, word, CASE);
  return pair ? std::string_view(pair->gal) : miss(word, bad);
}

std::string_view findeng(const Dictionary& dict, std::string_view word, int CASE,
                         std::string& bad) {
  const vocent* pair = find_by_gal(dict, word, CASE);
  return pair ? std::string_view(pair->eng) : miss(word, bad);
}

std::string_view trans(const Dictionary& dict, std::string_view word, int mode, int CASE,
                       std::string& bad) {
  Translation t = translate_word(dict, word, mode, CASE);
  return t.kind == Translation::kMissed ? miss(t.text, bad) : t.text;
}

}  // namespace kez
