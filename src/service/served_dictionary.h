// A dictionary as the service serves it: its pairs, the compiled forms of
// each direction and case rule (made when first asked for, then shared by
// every request), and the indexes that look a word up and complete one.
// Immutable once made, so requests share one by std::shared_ptr, and a new
// one replaces it for the requests that come after.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/column.h"
#include "core/dictionary.h"
#include "core/direction.h"
#include "core/text/compiled_dictionary.h"
#include "core/text/word_forms.h"

namespace kez::service {

/// How a pair's text matches a word looked up.
enum class Match { exact, folded };

/// A pair that a word matches in one column.
struct LookupMatch {
  std::size_t pair = 0;  ///< its place in the dictionary
  Match match = Match::exact;
  bool winner = false;  ///< the pair a translation gives for the word
};

class ServedDictionary {
 public:
  /// Takes `dict`, read from the file `name`, and compiles the forms of
  /// English and galactic input with the default case rule, which most
  /// requests use. Throws std::bad_alloc when memory runs out.
  static std::shared_ptr<const ServedDictionary> make(Dictionary dict, std::string name);

  const Dictionary& dictionary() const { return dict_; }
  const std::string& name() const { return name_; }
  std::size_t pairs() const { return dict_.pairs().size(); }

  /// The forms of `mode` with `keys`, compiled at the first call. Safe to
  /// call from any thread. Throws std::bad_alloc when memory runs out.
  std::shared_ptr<const WordForms> forms(Mode mode, KeyUse keys) const;

  /// The pairs whose text in `column` matches `word` (a text a translation
  /// can match, with the same exact key, or the same folded key), in file
  /// order; the winner is the one a translation with the default case rule
  /// gives for `word` in that column's direction.
  std::vector<LookupMatch> lookup(std::string_view word, Column column) const;

  /// Up to `limit` texts of `column` that begin with `prefix` when case is
  /// folded, each once, in the order of their folded keys.
  std::vector<std::string_view> suggest(std::string_view prefix, Column column,
                                        std::size_t limit) const;

 private:
  ServedDictionary(Dictionary dict, std::string name);

  /// The folded keys of one column's texts that a translation can match:
  /// for each key the pairs with it, in file order; and the keys in order.
  struct Index {
    std::unordered_map<std::string, std::vector<std::size_t>> by_folded;
    std::vector<std::pair<std::string, std::size_t>> sorted;  // key, a pair
  };
  const Index& index(Column column) const;

  Dictionary dict_;
  std::string name_;
  static constexpr std::size_t kModes = 3, kKeyUses = 3;
  mutable std::array<std::once_flag, kModes * kKeyUses> forms_once_;
  mutable std::array<std::shared_ptr<const WordForms>, kModes * kKeyUses> forms_;
  mutable std::array<std::once_flag, 2> index_once_;
  mutable std::array<Index, 2> index_;
};

}  // namespace kez::service
