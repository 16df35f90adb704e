#include "core/engine/translation_table.h"

#include <string>
#include <utility>
#include <vector>

#include "core/text_reach.h"
#include "core/word_rule.h"

namespace kez {
namespace {

/// The first up to 8 bytes of `key`, zero padded.
std::uint64_t prefix_of(std::string_view key) {
  char bytes[8] = {};
  std::memcpy(bytes, key.data(), key.size() < 8 ? key.size() : 8);
  std::uint64_t v;
  std::memcpy(&v, bytes, 8);
  return v;
}

}  // namespace

void TranslationTable::insert(std::string_view key, std::string_view text) {
  std::uint64_t prefix8 = prefix_of(key);
  if (fold_) prefix8 = fold8(prefix8);
  // The search may read the 8 bytes before the key.
  padded_.assign(8, '\0');
  padded_.append(key);
  const char* k = padded_.data() + 8;
  const std::size_t at = finder().probe(k, key.size(), prefix8);
  if (entries_[at].size) return;  // a lower slot has it

  Entry e{};
  e.prefix8 = prefix8;
  e.size = static_cast<std::uint32_t>(key.size());
  e.suffix8 = finder().suffix8(k, key.size());
  if (text.size() <= sizeof e.text && key.size() <= 16) {
    std::memcpy(e.text, text.data(), text.size());
    e.text_size = static_cast<std::uint8_t>(text.size());
  } else {
    Far far{};
    far.text = static_cast<std::uint32_t>(store_.size());
    far.text_size = static_cast<std::uint32_t>(text.size());
    store_.insert(store_.end(), text.begin(), text.end());
    if (key.size() > 16) store_.insert(store_.end(), key.begin(), key.end());
    std::memcpy(e.text, &far, sizeof far);
    e.text_size = kFar;
  }
  entries_[at] = e;  // the free entry where the search ended
  tags_[at] = Finder::tag_of(finder().hash(k, key.size(), prefix8));
  if (at < 16) tags_[entries_.size() - 1 + at] = tags_[at];
}

namespace {

/// The bytes of text a table of `dict` stores.
std::size_t stored_bytes(const Dictionary& dict) {
  std::size_t bytes = 0;
  for (const Pair& p : dict.pairs())
    bytes += 2 * (p.english.size() + p.galactic.size() + 1);
  return bytes;
}

/// The most keys a table may have to be filled only to a quarter: 4096 keys
/// in 16 384 entries of 32 bytes, 512 KiB.
constexpr std::size_t kSmallTable = 4096;

}  // namespace

bool TranslationTable::reset(std::size_t keys, std::size_t bytes, bool fold) {
  fold_ = fold;
  bytes += kPadding;
  usable_ = bytes < UINT32_MAX;
  entries_.clear();
  tags_.clear();
  store_.clear();
  if (!usable_) return false;
  // Filled to at most 60%, so that a missed word is known after few probes;
  // a small table to a quarter, which still fits the caches near the core,
  // so that more words sit in their home entries and fewer of the branches
  // on a home entry's tag are mispredicted (on English prose with the
  // sample dictionary both engines went 5 to 9 % faster so). One spare
  // entry at the end, which no search uses: a 16-byte copy of an entry's
  // text may run 4 bytes into the entry after it.
  const std::size_t room = keys <= kSmallTable ? keys * 4 : keys + keys * 2 / 3;
  entries_.assign(16 + room + 1, Entry{});
  tags_.assign(entries_.size() - 1 + 16, 0);
  store_.reserve(bytes);
  return true;
}

template <class Finished>
void TranslationTable::insert_all(const std::vector<KeyAndText>& entries,
                                  Finished&& finished) {
  // A large table is far bigger than the caches: the home entries of the
  // keys a few places on are fetched while this one goes in (a small one is
  // near the core anyway).
  constexpr std::size_t kAhead = 16;
  const bool ahead = entries.size() > kSmallTable;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (ahead && i + kAhead < entries.size()) {
      const std::size_t home = home_of(entries[i + kAhead].key);
      __builtin_prefetch(&entries_[home], 1);
      __builtin_prefetch(&tags_[home], 1);
    }
    insert(entries[i].key, finished(i));
  }
  store_.resize(store_.size() + kPadding, '\0');
}

void TranslationTable::build(const Dictionary& dict, Mode mode, Case letter_case) {
  const auto& voc = dict.pairs();
  const std::size_t keys = 2 * voc.size();
  if (!reset(keys, stored_bytes(dict), letter_case == Case::fold)) return;

  // The columns in the order the direction searches them, each in slot
  // order: the first text entered for a key is the answer a lookup would give.
  std::vector<KeyAndText> keys_and_partners;
  keys_and_partners.reserve(keys);
  for (Column column : direction(mode).searched) {
    for (const Pair& p : voc) {
      const std::string_view key = text_in(p, column);
      if (stream_can_match(key))
        keys_and_partners.push_back({key, text_in(p, partner_of(column))});
    }
  }
  std::string text;
  insert_all(keys_and_partners, [&](std::size_t i) {
    const std::string_view partner = keys_and_partners[i].text;
    text.resize(partner.size() + kRuleExtra);
    char* end = put_word(text.data(), Translation{Translation::kFound, partner});
    text.resize(static_cast<std::size_t>(end - text.data()));
    return std::string_view(text);
  });
}

void TranslationTable::build(const std::vector<KeyAndText>& entries, bool fold) {
  std::size_t bytes = 0;
  for (const KeyAndText& e : entries) bytes += e.key.size() + e.text.size();
  if (!reset(entries.size(), bytes, fold)) return;
  insert_all(entries, [&](std::size_t i) { return entries[i].text; });
}

std::size_t TranslationTable::home_of(std::string_view key) const {
  std::uint64_t prefix8 = prefix_of(key);
  std::uint64_t suffix8 = 0;
  if (key.size() > 8) std::memcpy(&suffix8, key.data() + key.size() - 8, 8);
  if (fold_) {
    prefix8 = fold8(prefix8);
    suffix8 = fold8(suffix8);
  }
  const std::uint64_t h = Finder::mix(prefix8, suffix8, key.size());
  __extension__ typedef unsigned __int128 u128;
  return static_cast<std::size_t>((static_cast<u128>(h) * (entries_.size() - 1)) >> 64);
}

}  // namespace kez
