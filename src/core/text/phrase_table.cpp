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

std::uint64_t PhraseTable::edge_hash(Node parent, std::string_view key) {
  return hash_key(key) ^ (std::uint64_t{parent} * 0xC2B2AE3D27D4EB4Full);
}

std::size_t PhraseTable::find(const Trie& t, Node parent, std::string_view key,
                              std::uint64_t h) const {
  const std::size_t mask = t.edges.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Edge& e = t.edges[i];
    if (e.parent == kNone) return i;
    if (e.hash == h && e.parent == parent && e.key_size == key.size() &&
        std::memcmp(keys_.data() + e.key_at, key.data(), key.size()) == 0)
      return i;
  }
}

void PhraseTable::grow(Trie& t) {
  std::vector<Edge> old = std::move(t.edges);
  t.edges.assign(old.empty() ? 64 : old.size() * 2, Edge{});
  const std::size_t mask = t.edges.size() - 1;
  for (const Edge& e : old) {
    if (e.parent == kNone) continue;
    std::size_t i = e.hash & mask;
    while (t.edges[i].parent != kNone) i = (i + 1) & mask;
    t.edges[i] = e;
  }
}

void PhraseTable::add_to(Trie& t, const std::vector<std::string>& word_keys,
                         std::uint32_t partner) {
  Node node = kRoot;
  for (const std::string& key : word_keys) {
    if (2 * (t.used + 1) > t.edges.size()) grow(t);
    const std::uint64_t h = edge_hash(node, key);
    Edge& e = t.edges[find(t, node, key, h)];
    if (e.parent == kNone) {
      e = {h, node, static_cast<Node>(t.nodes.size()),
           static_cast<std::uint32_t>(keys_.size()),
           static_cast<std::uint32_t>(key.size())};
      keys_.append(key);
      ++t.used;
      ++t.nodes[node].children;
      t.nodes.emplace_back();
    }
    node = e.child;
  }
  if (t.nodes[node].partner == kNoPartner) t.nodes[node].partner = partner;
}

void PhraseTable::add(const std::vector<std::string>& exact_keys,
                      const std::vector<std::string>& folded_keys,
                      std::string_view partner) {
  const auto index = static_cast<std::uint32_t>(partners_.size());
  partners_.emplace_back(partner);
  add_to(tries_[exact], exact_keys, index);
  add_to(tries_[folded], folded_keys, index);
  std::uint64_t prefix8 = 0;
  const std::string& first = folded_keys.front();
  std::memcpy(&prefix8, first.data(), first.size() < 8 ? first.size() : 8);
  const std::uint64_t bit = filter_bit(prefix8, first.size());
  first_words_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  if (exact_keys.size() > most_words_) most_words_ = exact_keys.size();
}

PhraseTable::Node PhraseTable::next(Keys keys, Node node, std::string_view key) const {
  const Trie& t = tries_[keys];
  if (t.edges.empty() || t.nodes[node].children == 0) return kNone;
  const Edge& e = t.edges[find(t, node, key, edge_hash(node, key))];
  return e.parent == kNone ? kNone : e.child;
}

std::optional<std::string_view> PhraseTable::partner(Keys keys, Node node) const {
  const std::uint32_t i = tries_[keys].nodes[node].partner;
  if (i == kNoPartner) return std::nullopt;
  return std::string_view(partners_[i]);
}

}  // namespace kez
