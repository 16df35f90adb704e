#include "core/dictionary.h"

namespace kez {

bool Dictionary::append(std::string eng, std::string gal) {
  if (full()) return false;
  voc_.push_back(vocent{std::move(eng), std::move(gal)});
  return true;
}

void Dictionary::clear() {
  voc_.clear();
}

}  // namespace kez
