// The phrases of a dictionary for the translation that keeps the text:
// texts of two or more words with single spaces between them, kept as two
// tries on their words' keys, one by the exact keys and one by the folded
// keys, so that the work at a word of a text is bounded by the phrases that
// begin there, not by the longest phrase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kez {

/// The words of `text` when it is a phrase: two or more words, each one word
/// as a text may match one (see `matchable_text`) without an apostrophe at
/// either end, with a single U+0020 between each two; else nothing.
std::optional<std::vector<std::string_view>> phrase_words(std::string_view text);

class PhraseTable {
 public:
  /// A node of a trie; each trie's root is `kRoot`.
  using Node = std::uint32_t;
  static constexpr Node kRoot = 0;
  static constexpr Node kNone = ~Node{0};
  /// Which keys a trie is of.
  enum Keys : std::uint8_t { exact = 0, folded = 1 };

  /// Adds a phrase by its words' exact keys and folded keys, giving
  /// `partner`; of phrases with the same keys, the first added stays.
  void add(const std::vector<std::string>& exact_keys,
           const std::vector<std::string>& folded_keys, std::string_view partner);

  /// True when no phrase was added.
  bool empty() const { return partners_.empty(); }
  /// The most words of a phrase.
  std::size_t most_words() const { return most_words_; }
  /// The node after `node` by the word key `key`, or `kNone`.
  Node next(Keys keys, Node node, std::string_view key) const;
  /// The partner of the phrase that ends at `node`, or nothing.
  std::optional<std::string_view> partner(Keys keys, Node node) const;
  /// True when a phrase goes on past `node`.
  bool goes_on(Keys keys, Node node) const {
    return tries_[keys].nodes[node].children > 0;
  }
  /// False when no phrase begins with a word whose folded key has the first
  /// eight bytes `prefix8` (zero-filled) and the size `n`: a quick test that
  /// lets most words by.
  bool may_begin(std::uint64_t prefix8, std::size_t n) const {
    const std::uint64_t bit = filter_bit(prefix8, n);
    return (first_words_[bit >> 6] >> (bit & 63)) & 1;
  }

 private:
  static constexpr std::uint32_t kNoPartner = ~std::uint32_t{0};
  struct NodeData {
    std::uint32_t partner = kNoPartner;
    std::uint32_t children = 0;
  };
  /// An edge from `parent` by a word key kept in `keys_`.
  struct Edge {
    std::uint64_t hash = 0;
    Node parent = kNone;
    Node child = kNone;
    std::uint32_t key_at = 0, key_size = 0;
  };
  struct Trie {
    std::vector<NodeData> nodes{NodeData{}};
    std::vector<Edge> edges;  // open addressing; a free edge has no parent
    std::size_t used = 0;
  };
  static std::uint64_t edge_hash(Node parent, std::string_view key);
  static std::uint64_t filter_bit(std::uint64_t prefix8, std::size_t n) {
    std::uint64_t h = (prefix8 ^ n) * 0x9E3779B97F4A7C15ull;
    return h >> (64 - kFilterBits);
  }
  std::size_t find(const Trie& t, Node parent, std::string_view key,
                   std::uint64_t h) const;
  void grow(Trie& t);
  void add_to(Trie& t, const std::vector<std::string>& word_keys, std::uint32_t partner);

  static constexpr unsigned kFilterBits = 16;
  Trie tries_[2];
  std::string keys_;
  std::vector<std::string> partners_;
  std::vector<std::uint64_t> first_words_ =
      std::vector<std::uint64_t>(std::size_t{1} << (kFilterBits - 6), 0);
  std::size_t most_words_ = 0;
};

}  // namespace kez
