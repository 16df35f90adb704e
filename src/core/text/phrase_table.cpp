#include "core/text/phrase_table.h"

#include <cstring>

#include "core/text/compiled_dictionary.h"

namespace kez {

std::optional<std::vector<std::string_view>> phrase_words(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t from = 0;;) {
    const std::size_t space = text.find(' ', from);
    const std::string_view word = text.substr(from, space - from);
    // One word, bare: no apostrophe before or after it.
    const bool apostrophe_edge =
        !word.empty() && (word.front() == '\'' || word.back() == '\'' ||
                          word.starts_with("\u2019") || word.ends_with("\u2019"));
    if (word.empty() || apostrophe_edge || !matchable_text(word)) return std::nullopt;
    words.push_back(word);
    if (space == std::string_view::npos) break;
    from = space + 1;
  }
  if (words.size() < 2) return std::nullopt;
  return words;
}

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

std::size_t PhraseTable::find(const Edges& e, Node parent, std::string_view key,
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

void PhraseTable::rehash(Edges& e, std::size_t slots) {
  std::vector<Edge> old = std::move(e.slots);
  e.slots.assign(slots, Edge{});
  const std::size_t mask = slots - 1;
  for (const Edge& x : old) {
    if (x.parent == kNone) continue;
    std::size_t i = nodes_[x.child].path & mask;
    while (e.slots[i].parent != kNone) i = (i + 1) & mask;
    e.slots[i] = x;
  }
}

void PhraseTable::grow(Edges& e) {
  rehash(e, e.slots.empty() ? 64 : e.slots.size() * 2);
}

void PhraseTable::reserve(std::size_t phrases, std::size_t words) {
  nodes_.reserve(words + 1);
  partners_.reserve(phrases);
  // The edges below the root, at most one for each word but the first,
  // with the table at most half full.
  const std::size_t below_root = words > phrases ? words - phrases : 0;
  std::size_t slots = 64;
  while (slots < 2 * below_root) slots *= 2;
  if (slots > edges_.slots.size()) rehash(edges_, slots);
}

void PhraseTable::prefetch(const std::vector<std::string>& folded_keys) const {
  std::uint64_t path = 0;
  for (std::size_t k = 0; k < folded_keys.size(); ++k) {
    path = edge_hash(path, folded_keys[k]);
    const Edges& e = k ? edges_ : roots_;
    if (!e.slots.empty()) __builtin_prefetch(&e.slots[path & (e.slots.size() - 1)]);
  }
}

void PhraseTable::add(const std::vector<std::string>& exact_keys,
                      const std::vector<std::string>& folded_keys,
                      std::string_view partner) {
  const std::string& first = folded_keys[0];
  const std::string& second = folded_keys[1];
  if (first_words_.empty()) {
    first_words_.assign(std::size_t{1} << (kFilterBits - 6), 0);
    first_pairs_.assign(std::size_t{1} << kPairWords, 0);
  }
  const std::uint64_t bit = filter_bit(prefix_of(first), first.size());
  first_words_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  const std::uint64_t pair =
      pair_hash(prefix_of(first), first.size(), prefix_of(second), second.size());
  first_pairs_[pair >> (64 - kPairWords)] |= pair_bits(pair);

  paths_.resize(folded_keys.size());
  for (std::size_t k = 0; k < folded_keys.size(); ++k)
    paths_[k] = edge_hash(k ? paths_[k - 1] : 0, folded_keys[k]);
  Node node = kRoot;
  for (std::size_t k = 0; k < folded_keys.size(); ++k) {
    const std::string& key = folded_keys[k];
    Edges& e = node == kRoot ? roots_ : edges_;
    if (2 * (e.used + 1) > e.slots.size()) grow(e);
    const std::uint64_t h = paths_[k];
    Edge& x = e.slots[find(e, node, key, h)];
    if (x.parent == kNone) {
      x = {prefix_of(key), node, static_cast<Node>(nodes_.size()),
           static_cast<std::uint32_t>(keys_.size()),
           static_cast<std::uint32_t>(key.size())};
      if (key.size() > 8) keys_.append(key);
      ++e.used;
      ++nodes_[node].children;
      nodes_.emplace_back().path = h;
    }
    node = x.child;
  }
  const auto index = static_cast<std::uint32_t>(partners_.size());
  NodeData& end = nodes_[node];
  if (exact_keys == folded_keys) {
    if (end.as_folded != kNoPartner) return;  // an earlier one stays
    end.as_folded = index;
  } else {
    std::string joined;
    for (const std::string& key : exact_keys) {
      if (!joined.empty()) joined += kKeySeparator;
      joined += key;
    }
    std::uint32_t* link = &end.others;
    for (; *link != kNoPartner; link = &exact_[*link].next) {
      const Exact& x = exact_[*link];
      if (text(x.keys_at, x.keys_size) == joined) return;  // an earlier one stays
    }
    *link = static_cast<std::uint32_t>(exact_.size());
    exact_.push_back({static_cast<std::uint32_t>(keys_.size()),
                      static_cast<std::uint32_t>(joined.size()), index, kNoPartner});
    keys_.append(joined);
  }
  partners_.emplace_back(partner);
  if (end.folded == kNoPartner) end.folded = index;
}

PhraseTable::Node PhraseTable::next(Node node, std::string_view key) const {
  if (nodes_[node].children == 0) return kNone;
  const Edges& e = node == kRoot ? roots_ : edges_;
  const Edge& x = e.slots[find(e, node, key, edge_hash(nodes_[node].path, key))];
  return x.parent == kNone ? kNone : x.child;
}

std::optional<std::string_view> PhraseTable::folded_partner(Node node) const {
  const std::uint32_t i = nodes_[node].folded;
  if (i == kNoPartner) return std::nullopt;
  return std::string_view(partners_[i]);
}

std::optional<std::string_view> PhraseTable::exact_partner(Node node,
                                                           std::string_view exact_keys,
                                                           bool as_folded) const {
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
