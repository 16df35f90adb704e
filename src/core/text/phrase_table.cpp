/*
 * Turns dictionary texts of several words into joined keys and files them in tries whose edges lie
 * in open-addressing hash tables. A phrase's folded keys first become running hashes, which pick
 * its part and the places of its edges; adding then walks or creates those edges and records the
 * partner at the last node. Lookups repeat the same hashes step by step and read the partner at
 * the node reached. The order of adding matters, as an earlier phrase with the same keys keeps its
 * place.
 */
#include "core/text/phrase_table.h"

#include <cstring>

#include "core/text/char_facts.h"
#include "core/text/compiled_dictionary.h"

namespace kez {

namespace {

/// True when `word` may be a phrase's word: one word, bare, with no
/// apostrophe before or after it.
bool phrase_word(std::string_view word) {
  const bool apostrophe_edge =
      !word.empty() && (word.front() == '\'' || word.back() == '\'' ||
                        word.starts_with("\u2019") || word.ends_with("\u2019"));
  return !word.empty() && !apostrophe_edge && matchable_text(word);
}

/// Calls `each` with the words of `text` split at single spaces, while it
/// is true; the number of words, or 0 when one was refused.
template <class Each>
std::size_t for_each_word(std::string_view text, Each&& each) {
  std::size_t words = 0;
  for (std::size_t from = 0;;) {
    const std::size_t space = text.find(' ', from);
    // At the last word space is npos, and substr cuts the huge count down to what is left.
    const std::string_view word = text.substr(from, space - from);
    // A leading, trailing or doubled space makes an empty word, which is refused: "a", two spaces,
    // "b" gives "a", then "", and so 0.
    if (!phrase_word(word) || !each(word, words)) return 0;
    ++words;
    if (space == std::string_view::npos) return words;
    from = space + 1;
  }
}

}  // namespace

std::optional<std::vector<std::string_view>> phrase_words(std::string_view text) {
  std::vector<std::string_view> words;
  const std::size_t n = for_each_word(text, [&](std::string_view word, std::size_t) {
    words.push_back(word);
    return true;
  });
  // Here 0 means a refused word and 1 a text without a space; neither is a phrase.
  if (n < 2) return std::nullopt;
  return words;
}

bool phrase_keys(std::string_view text, unicode::FactTable& facts, std::string& exact,
                 std::string& folded) {
  // A phrase has a space; a text without one is not looked at further.
  if (text.find(' ') == std::string_view::npos) return false;
  // Words before a refused one have already been appended by then, so the old sizes are kept to
  // cut both strings back.
  const std::size_t exact_size = exact.size(), folded_size = folded.size();
  std::string word_exact, word_folded;
  const std::size_t n = for_each_word(text, [&](std::string_view word, std::size_t k) {
    unicode::keys_of(word, facts, word_exact, word_folded);
    if (k) {
      exact += PhraseTable::kKeySeparator;
      folded += PhraseTable::kKeySeparator;
    }
    exact += word_exact;
    folded += word_folded;
    return true;
  });
  if (n >= 2) return true;
  exact.resize(exact_size);
  folded.resize(folded_size);
  return false;
}

// Zero-filling makes a short key and the same key with trailing zero bytes look alike, so callers
// compare or hash the size as well.
std::uint64_t PhraseTable::prefix_of(std::string_view key) {
  std::uint64_t prefix8 = 0;
  std::memcpy(&prefix8, key.data(), key.size() < 8 ? key.size() : 8);
  return prefix8;
}

std::uint64_t PhraseTable::edge_hash(std::uint64_t path, std::string_view key) {
  // Mixed whole, as the table's places come from its low bits.
  std::uint64_t h = hash_key(key) ^ (path * 0xC2B2AE3D27D4EB4Full);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

// Gives the place of the matching edge, or the free place where it would go. The table must not be
// empty, and it ends only because add keeps at least half the places free.
std::size_t PhraseTable::Trie::find(const Edges& e, Node parent, std::string_view key,
                                    std::uint64_t h) const {
  const std::uint64_t key8 = prefix_of(key);
  const std::size_t mask = e.slots.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Edge& x = e.slots[i];
    if (x.parent == kNone) return i;
    if (x.key8 == key8 && x.parent == parent && x.key_size == key.size() &&
        (key.size() <= 8 ||
         std::memcmp(keys_.data() + x.key_at + 8, key.data() + 8, key.size() - 8) == 0))
      return i;
  }
}

// The number of slots must be a power of two for the mask to work. Edges don't store their hash,
// so it is read back from the child's entry in node_paths_; as all edges differ, no keys need
// comparing.
void PhraseTable::Trie::rehash(Edges& e, std::size_t slots) {
  std::vector<Edge> old = std::move(e.slots);
  e.slots.assign(slots, Edge{});
  const std::size_t mask = slots - 1;
  for (const Edge& x : old) {
    if (x.parent == kNone) continue;
    std::size_t i = node_paths_[x.child] & mask;
    while (e.slots[i].parent != kNone) i = (i + 1) & mask;
    e.slots[i] = x;
  }
}

void PhraseTable::Trie::grow(Edges& e) {
  rehash(e, e.slots.empty() ? 64 : e.slots.size() * 2);
}

void PhraseTable::Trie::reserve(std::size_t phrases, std::size_t words) {
  nodes_.reserve(words + 1);
  node_paths_.reserve(words + 1);
  goes_on_.reserve(words / 64 + 1);
  partners_.reserve(phrases);
  // The edges below the root, at most one for each word but the first,
  // with the table at most half full.
  const std::size_t below_root = words > phrases ? words - phrases : 0;
  // For 100 phrases of 300 words in all, at most 200 edges lie below the root, so the 64 doubles
  // until it reaches 512, the first size not under 400.
  std::size_t slots = 64;
  while (slots < 2 * below_root) slots *= 2;
  if (slots > edges_.slots.size()) rehash(edges_, slots);
}

namespace {

/// Calls `each` with each word key of `keys`, as `phrase_keys` joins them,
/// and its place.
template <class Each>
void for_each_key(std::string_view keys, Each&& each) {
  for (std::size_t from = 0, k = 0;; ++k) {
    const std::size_t end = keys.find(PhraseTable::kKeySeparator, from);
    each(keys.substr(from, end - from), k);
    if (end == std::string_view::npos) return;
    from = end + 1;
  }
}

}  // namespace

// Each hash takes in the one before it, so "a b" and "a c" share their first hash but not their
// second. PhraseTable::next computes the same chain, which is how lookups reach the places filled
// here.
void PhraseTable::append_paths(std::string_view folded_keys,
                               std::vector<std::uint64_t>& paths) {
  std::uint64_t path = 0;
  for_each_key(folded_keys, [&](std::string_view key, std::size_t) {
    path = edge_hash(path, key);
    paths.push_back(path);
  });
}

void PhraseTable::Trie::prefetch(std::span<const std::uint64_t> paths) const {
  for (std::size_t k = 0; k < paths.size(); ++k) {
    // Only the first word's edge leaves the root; the later ones are in the other table.
    const Edges& e = k ? edges_ : roots_;
    if (!e.slots.empty()) __builtin_prefetch(&e.slots[paths[k] & (e.slots.size() - 1)]);
  }
}

void PhraseTable::Filters::make() {
  if (!first_words_.empty()) return;
  // One bit for each value of filter_bit: 2^16 bits in 1024 words of 64.
  first_words_.assign(std::size_t{1} << (kFilterBits - 6), 0);
  first_pairs_.assign(std::size_t{1} << kPairWords, 0);
}

void PhraseTable::Filters::mark(std::string_view folded_keys) {
  make();
  const std::size_t space = folded_keys.find(kKeySeparator);
  const std::string_view first = folded_keys.substr(0, space);
  // The keys must hold at least two words; a third and later ones are left out of the pair.
  const std::string_view rest = folded_keys.substr(space + 1);
  const std::string_view second = rest.substr(0, rest.find(kKeySeparator));
  // The upper bits of the number pick the word and the low six the bit in it: 130 is bit 2 of word
  // 2.
  const std::uint64_t bit = filter_bit(prefix_of(first), first.size());
  first_words_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  const std::uint64_t pair =
      pair_hash(prefix_of(first), first.size(), prefix_of(second), second.size());
  first_pairs_[pair >> (64 - kPairWords)] |= pair_bits(pair);
}

void PhraseTable::Filters::merge(const Filters& other) {
  if (other.first_words_.empty()) return;
  make();
  for (std::size_t i = 0; i < first_words_.size(); ++i)
    first_words_[i] |= other.first_words_[i];
  for (std::size_t i = 0; i < first_pairs_.size(); ++i)
    first_pairs_[i] |= other.first_pairs_[i];
}

void PhraseTable::Trie::add(std::string_view exact_keys, std::string_view folded_keys,
                            std::span<const std::uint64_t> paths,
                            std::string_view partner) {
  // These views point into folded_keys and serve only during this call; the vector is a member so
  // that its memory is used again.
  words_.clear();
  for_each_key(folded_keys,
               [&](std::string_view key, std::size_t) { words_.push_back(key); });

  Node node = kRoot;
  for (std::size_t k = 0; k < words_.size(); ++k) {
    const std::string_view key = words_[k];
    Edges& e = node == kRoot ? roots_ : edges_;
    // Growing comes before the search, since it would move the edge that x refers to.
    if (2 * (e.used + 1) > e.slots.size()) grow(e);
    const std::uint64_t h = paths[k];
    Edge& x = e.slots[find(e, node, key, h)];
    if (x.parent == kNone) {
      x = {prefix_of(key), node, static_cast<Node>(nodes_.size()),
           static_cast<std::uint32_t>(keys_.size()),
           static_cast<std::uint32_t>(key.size())};
      // A key of up to 8 bytes is held whole in key8, so find never reads key_at for it.
      if (key.size() > 8) keys_.append(key);
      ++e.used;
      const std::size_t child = nodes_.size();
      nodes_.emplace_back();
      node_paths_.push_back(h);
      // Node 64 is the first to need a second word of bits.
      if (goes_on_.size() <= child >> 6) goes_on_.push_back(0);
      // The mark goes on the parent, so a node where phrases only end stays unmarked and next can
      // stop there without a search.
      goes_on_[node >> 6] |= std::uint64_t{1} << (node & 63);
    }
    node = x.child;
  }
  // The index is that of the partner about to be stored; a duplicate returns before the push and
  // leaves partners_ as it was.
  const auto index = static_cast<std::uint32_t>(partners_.size());
  NodeData& end = nodes_[node];
  if (exact_keys == folded_keys) {
    if (end.as_folded != kNoPartner) return;  // an earlier one stays
    end.as_folded = index;
  } else {
    // Follows the links themselves, so the new phrase can be hung on the end whether the list is
    // empty or not.
    std::uint32_t* link = &end.others;
    for (; *link != kNoPartner; link = &exact_[*link].next) {
      const Exact& x = exact_[*link];
      if (text(x.keys_at, x.keys_size) == exact_keys) return;  // an earlier one stays
    }
    *link = static_cast<std::uint32_t>(exact_.size());
    // The link is set before this push, which may move exact_ and leave the pointer dangling.
    exact_.push_back({static_cast<std::uint32_t>(keys_.size()),
                      static_cast<std::uint32_t>(exact_keys.size()), index, kNoPartner});
    keys_.append(exact_keys);
  }
  partners_.emplace_back(partner);
  // The first phrase to end here gives the folded partner, whatever its exact keys; later ones
  // with other exact keys add only their own.
  if (end.folded == kNoPartner) end.folded = index;
}

PhraseTable::Trie::Node PhraseTable::Trie::next(Node node, std::uint64_t path,
                                                std::string_view key) const {
  // A set mark also means the edge table is not empty, which find relies on.
  if (!goes_on(node)) return kNone;
  const Edges& e = node == kRoot ? roots_ : edges_;
  const Edge& x = e.slots[find(e, node, key, path)];
  return x.parent == kNone ? kNone : x.child;
}

std::optional<std::string_view> PhraseTable::Trie::folded_partner(Node node) const {
  // A node passed only on the way to longer phrases has no partner: with just "a b c" added, the
  // node after "a b" gives nothing.
  const std::uint32_t i = nodes_[node].folded;
  if (i == kNoPartner) return std::nullopt;
  return std::string_view(partners_[i]);
}

std::optional<std::string_view> PhraseTable::Trie::exact_partner(
    Node node, std::string_view exact_keys, bool as_folded) const {
  const NodeData& n = nodes_[node];
  // Keys that are their own folded keys are those of `as_folded` alone.
  if (as_folded) {
    if (n.as_folded == kNoPartner) return std::nullopt;
    return std::string_view(partners_[n.as_folded]);
  }
  for (std::uint32_t i = n.others; i != kNoPartner; i = exact_[i].next) {
    const Exact& x = exact_[i];
    if (text(x.keys_at, x.keys_size) == exact_keys)
      return std::string_view(partners_[x.partner]);
  }
  return std::nullopt;
}

}  // namespace kez
