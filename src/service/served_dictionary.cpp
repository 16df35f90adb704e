/*
 * Wraps one dictionary with lazily built translation forms and per-column word indexes. Each form
 * or index sits in a fixed slot guarded by its own once_flag, so const methods may fill it from
 * several threads and later calls only read it. Lookup and suggest both reduce their input to a
 * folded key, then search the index of the column asked for.
 */
#include "service/served_dictionary.h"

#include <algorithm>

#include "core/text/char_facts.h"
#include "core/text_reach.h"

namespace kez::service {

ServedDictionary::ServedDictionary(Dictionary dict, std::string name)
    : dict_(std::move(dict)), name_(std::move(name)) {}

std::shared_ptr<const ServedDictionary> ServedDictionary::make(Dictionary dict,
                                                               std::string name) {
  // Plain new is needed because the constructor is private, out of reach of std::make_shared.
  std::shared_ptr<const ServedDictionary> served(
      new ServedDictionary(std::move(dict), std::move(name)));
  (void)served->forms(Mode::english, KeyUse::exact_then_folded);
  (void)served->forms(Mode::galactic, KeyUse::exact_then_folded);
  return served;
}

std::shared_ptr<const WordForms> ServedDictionary::forms(Mode mode, KeyUse keys) const {
  // One slot per combination, row by mode: mode 2 with key use 1 gives 2 * 3 + 1 = 7.
  const std::size_t at =
      static_cast<std::size_t>(mode) * kKeyUses + static_cast<std::size_t>(keys);
  // If building throws, the flag stays unset and the slot empty, so the next call tries again.
  std::call_once(forms_once_[at], [&] {
    forms_[at] = WordForms::build(CompiledDictionary::compile(dict_, mode), keys);
  });
  return forms_[at];
}

const ServedDictionary::Index& ServedDictionary::index(Column column) const {
  const std::size_t at = column == kEngColumn ? 0 : 1;
  std::call_once(index_once_[at], [&] {
    Index& made = index_[at];
    unicode::FactTable facts;
    std::string exact, folded;
    const auto& pairs = dict_.pairs();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const std::string_view text = text_in(pairs[i], column);
      // A text skipped here stays in the dictionary but is found by neither lookup nor suggest.
      if (!text_mode_can_match(text)) continue;
      unicode::keys_of(text, facts, exact, folded);
      auto [it, added] = made.by_folded.try_emplace(folded);
      // Only the first pair with a folded key enters the sorted list, which is why suggest gives
      // no key twice.
      if (added) made.sorted.emplace_back(folded, i);
      it->second.push_back(i);
    }
    std::sort(made.sorted.begin(), made.sorted.end());
  });
  return index_[at];
}

std::vector<LookupMatch> ServedDictionary::lookup(std::string_view word,
                                                  Column column) const {
  std::vector<LookupMatch> found;
  if (word.empty()) return found;
  unicode::FactTable facts;
  std::string exact, folded, text_exact, text_folded;
  unicode::keys_of(word, facts, exact, folded);
  const Index& at = index(column);
  const auto it = at.by_folded.find(folded);
  if (it == at.by_folded.end()) return found;
  // The first pair with the word's own exact key wins; else the first
  // with its folded key.
  std::size_t winner = it->second.size();
  for (const std::size_t pair : it->second) {
    unicode::keys_of(text_in(dict_.pairs()[pair], column), facts, text_exact,
                     text_folded);
    const Match match = text_exact == exact ? Match::exact : Match::folded;
    // The list's size stands for "no exact match yet". Three candidates matching folded, exact,
    // exact leave the winner at 1.
    if (match == Match::exact && winner == it->second.size()) winner = found.size();
    found.push_back({pair, match, false});
  }
  // Index 0 exists, since a key is indexed only together with a pair.
  if (winner == it->second.size()) winner = 0;
  found[winner].winner = true;
  return found;
}

std::vector<std::string_view> ServedDictionary::suggest(std::string_view prefix,
                                                        Column column,
                                                        std::size_t limit) const {
  std::vector<std::string_view> found;
  unicode::FactTable facts;
  std::string exact, folded;
  unicode::keys_of(prefix, facts, exact, folded);
  const Index& at = index(column);
  // Keys sharing a prefix lie side by side once sorted, so the scan stops at the first that
  // differs.
  auto it = std::lower_bound(at.sorted.begin(), at.sorted.end(), folded,
                             [](const std::pair<std::string, std::size_t>& e,
                                const std::string& key) { return e.first < key; });
  for (; it != at.sorted.end() && found.size() < limit && it->first.starts_with(folded);
       ++it)
    found.push_back(text_in(dict_.pairs()[it->second], column));
  return found;
}

}  // namespace kez::service
