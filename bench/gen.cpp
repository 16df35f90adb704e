// kez_gen: writes the benchmark dictionary and corpus.
//
//   kez_gen dict N OUT          a language file of the first N pairs
//   kez_gen corpus MB DICT OUT  about MB megabytes (10^6 bytes) of text made
//                               with the pairs of the language file DICT
//   kez_gen prose MB DICT OUT   about MB megabytes of English prose made with
//                               the English words of DICT (a language file in
//                               order of word frequency, as the sample one)
//   kez_gen repeat MB OUT FILE...
//                               about MB megabytes of the FILEs' lines, the
//                               files one after another, over and over
//   kez_gen frequent N OUT FILE...
//                               a language file of the N commonest words of
//                               the FILEs' UTF-8 text, each with a partner
//                               made up in its script
//
// The output depends on the arguments only: the same bytes on every machine.

#include <utf8proc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "wordgen.h"

namespace {

constexpr std::uint64_t kCorpusSeed = 0x6b657a2d636f72ULL;   // "kez-cor"
constexpr std::uint64_t kProseSeed = 0x6b657a2d70726fULL;    // "kez-pro"
constexpr std::uint64_t kPartnerSeed = 0x6b657a2d707274ULL;  // "kez-prt"

/// Prints the usage and returns the exit status for a bad command line.
int usage() {
  std::fputs(
      "usage: kez_gen dict N OUT\n"
      "       kez_gen corpus MB DICT OUT\n"
      "       kez_gen prose MB DICT OUT\n"
      "       kez_gen repeat MB OUT FILE...\n"
      "       kez_gen frequent N OUT FILE...\n",
      stderr);
  return 2;
}

/// Writes `data` to the file `path`, replacing it. False on any error.
bool write_file(const char* path, const std::string& data) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

/// Reads the pairs of a language file: the texts between the first and
/// second, and the third and fourth double quotes of each line.
std::vector<kezbench::Pair> read_pairs(const char* path) {
  std::vector<kezbench::Pair> pairs;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t q[4];
    std::size_t from = 0;
    bool whole = true;
    for (std::size_t& at : q) {
      at = line.find('"', from);
      if (at == std::string::npos) {
        whole = false;
        break;
      }
      from = at + 1;
    }
    if (whole)
      pairs.push_back({line.substr(q[0] + 1, q[1] - q[0] - 1),
                       line.substr(q[2] + 1, q[3] - q[2] - 1)});
  }
  return pairs;
}

/// `kez_gen dict N OUT`.
int make_dict(const char* count, const char* out) {
  char* end = nullptr;
  unsigned long n = std::strtoul(count, &end, 10);
  if (*end != '\0' || n == 0 || n > 1000000) return usage();
  std::string data;
  for (const kezbench::Pair& p : kezbench::make_dictionary(n))
    data += "\"" + p.english + "\", \"" + p.galactic + "\"\n";
  if (!write_file(out, data)) {
    std::fprintf(stderr, "kez_gen: cannot write %s\n", out);
    return 1;
  }
  return 0;
}

/// Writes `target` bytes, give or take a last piece, of what `make` appends
/// to a string, to the file `out`, a megabyte at a time. Returns the exit
/// status: 0, or 1 when the file could not be written.
template <class Make>
int write_generated(const char* out, std::uint64_t target, Make make) {
  std::FILE* f = std::fopen(out, "wb");
  if (!f) {
    std::fprintf(stderr, "kez_gen: cannot write %s\n", out);
    return 1;
  }
  std::string chunk;
  std::uint64_t written = 0;
  bool ok = true;
  while (ok && written < target) {
    chunk.clear();
    while (chunk.size() < (1u << 20) && written + chunk.size() < target) make(chunk);
    ok = std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
    written += chunk.size();
  }
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "kez_gen: cannot write %s\n", out);
    return 1;
  }
  return 0;
}

/// What a generated text is made from: its size in bytes and the pairs of
/// its dictionary; `status` is not 0 when the arguments are wrong (the exit
/// status, after the reason was told).
struct TextInputs {
  std::uint64_t target = 0;
  std::vector<kezbench::Pair> dict;
  int status = 0;
};

/// Reads the MB and DICT arguments of a generated text.
TextInputs text_inputs(const char* megabytes, const char* dict_path) {
  TextInputs in;
  char* end = nullptr;
  double mb = std::strtod(megabytes, &end);
  if (*end != '\0' || !(mb > 0) || mb > 100000) {
    in.status = usage();
    return in;
  }
  in.target = static_cast<std::uint64_t>(mb * 1e6);
  in.dict = read_pairs(dict_path);
  if (in.dict.empty()) {
    std::fprintf(stderr, "kez_gen: no pairs in %s\n", dict_path);
    in.status = 1;
  }
  return in;
}

/// `kez_gen corpus MB DICT OUT`.
int make_corpus(const char* megabytes, const char* dict_path, const char* out) {
  const TextInputs in = text_inputs(megabytes, dict_path);
  if (in.status) return in.status;
  kezbench::TextMaker maker(in.dict, kCorpusSeed);
  return write_generated(out, in.target, [&](std::string& chunk) { maker.line(chunk); });
}

/// Makes prose: sentences of 3 to 24 words drawn by frequency rank from
/// the English words of a dictionary, about one in eight a word it lacks
/// (an inflected form: plurals, past tenses, -ing forms), sentences starting
/// with a capital and ending in a full stop, a question or exclamation mark,
/// commas and now and then a number, a quotation or a parenthesis, lines
/// wrapped at 72 columns and paragraphs of 2 to 8 sentences set apart by an
/// empty line.
class ProseMaker {
 public:
  ProseMaker(const std::vector<kezbench::Pair>& dict, std::uint64_t seed)
      : rng_(seed), ranks_(dict.size()) {
    for (const kezbench::Pair& p : dict) words_.push_back(p.english);
  }

  /// Appends one paragraph, its empty line after it included, to `out`.
  void paragraph(std::string& out) {
    const std::uint64_t sentences = 2 + rng_.below(7);
    for (std::uint64_t s = 0; s < sentences; ++s) sentence();
    flush_line(out);
    out += '\n';
  }

 private:
  /// Adds one sentence to the line being made.
  void sentence() {
    const std::uint64_t n = 3 + rng_.below(22);
    for (std::uint64_t i = 0; i < n; ++i) {
      std::string w = word();
      if (i == 0 && !w.empty() && w[0] >= 'a' && w[0] <= 'z')
        w[0] = static_cast<char>(w[0] - 32);
      if (rng_.chance(15)) w = std::to_string(1 + rng_.below(2030));
      if (rng_.chance(10)) w = "\"" + w + "\"";
      if (rng_.chance(6)) w = "(" + w + ")";
      if (i + 1 == n) {
        const std::uint64_t end = rng_.below(20);
        w += end == 0 ? "?" : end == 1 ? "!" : ".";
      } else if (rng_.chance(80)) {
        w += ",";
      }
      put(w);
    }
  }

  /// One word: from the dictionary, or an inflection it lacks.
  std::string word() {
    std::string w = words_[ranks_.draw(rng_)];
    if (rng_.chance(125)) {
      static const char* const kEndings[] = {"s", "ed", "ing", "ly", "er"};
      w += kEndings[rng_.below(5)];
    }
    return w;
  }

  /// Adds `w` to the line, wrapping at 72 columns.
  void put(const std::string& w) {
    if (!line_.empty() && line_.size() + 1 + w.size() > 72) flush_line(done_);
    if (!line_.empty()) line_ += ' ';
    line_ += w;
  }

  void flush_line(std::string& out) {
    if (&out != &done_) {
      out += done_;
      done_.clear();
    }
    if (!line_.empty()) out += line_ + '\n';
    line_.clear();
  }

  kezbench::Rng rng_;
  kezbench::Zipf ranks_;
  std::vector<std::string> words_;
  std::string line_;  // the line being made
  std::string done_;  // lines made and not yet handed out
};

/// `kez_gen prose MB DICT OUT`.
int make_prose(const char* megabytes, const char* dict_path, const char* out) {
  const TextInputs in = text_inputs(megabytes, dict_path);
  if (in.status) return in.status;
  ProseMaker maker(in.dict, kProseSeed);
  return write_generated(out, in.target,
                         [&](std::string& chunk) { maker.paragraph(chunk); });
}

/// The whole file `path`, or nothing when it cannot be read.
std::optional<std::string> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

/// `kez_gen repeat MB OUT FILE...`: the lines of the files in order, the
/// first again after the last, until MB megabytes are written. A file's last
/// line without a line feed gets one.
int make_repeat(const char* megabytes, const char* out, char** files, int count) {
  char* end = nullptr;
  const double mb = std::strtod(megabytes, &end);
  if (*end != '\0' || !(mb > 0) || mb > 100000 || count < 1) return usage();
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::optional<std::string> data = read_file(files[i]);
    if (!data) {
      std::fprintf(stderr, "kez_gen: cannot read %s\n", files[i]);
      return 1;
    }
    text += *data;
    if (!text.empty() && text.back() != '\n') text += '\n';
  }
  if (text.empty()) {
    std::fprintf(stderr, "kez_gen: the files are empty\n");
    return 1;
  }
  std::size_t at = 0;
  return write_generated(out, static_cast<std::uint64_t>(mb * 1e6),
                         [&](std::string& chunk) {
                           const std::size_t next = text.find('\n', at) + 1;
                           chunk.append(text, at, next - at);
                           at = next == text.size() ? 0 : next;
                         });
}

/// Calls `take` with each word of `text` in lower case, in order: each
/// maximal run of letters and marks (general categories L and M). Bytes that
/// are not valid UTF-8 separate words, as everything else does.
template <class Take>
void each_word(std::string_view text, Take take) {
  std::string word;
  std::size_t at = 0;
  while (at < text.size()) {
    utf8proc_int32_t code = -1;
    const utf8proc_ssize_t n =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                         static_cast<utf8proc_ssize_t>(text.size() - at), &code);
    at += n > 0 ? static_cast<std::size_t>(n) : 1;
    const utf8proc_category_t c = n > 0 ? utf8proc_category(code) : UTF8PROC_CATEGORY_CN;
    const bool part = (c >= UTF8PROC_CATEGORY_LU && c <= UTF8PROC_CATEGORY_LO) ||
                      (c >= UTF8PROC_CATEGORY_MN && c <= UTF8PROC_CATEGORY_ME);
    if (part) {
      utf8proc_uint8_t bytes[4];
      const utf8proc_ssize_t size = utf8proc_encode_char(utf8proc_tolower(code), bytes);
      word.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    } else if (!word.empty()) {
      take(word);
      word.clear();
    }
  }
  if (!word.empty()) take(word);
}

/// Makes up words in the script of the words they stand for: syllables of a
/// consonant and a vowel, Cyrillic for a word that begins with a Cyrillic
/// letter, Latin for any other.
class PartnerMaker {
 public:
  /// A partner for `word` of about as many characters, unlike every word
  /// and partner in `taken`, to which it is added.
  std::string partner(const std::string& word, std::unordered_set<std::string>& taken) {
    const auto chars = std::count_if(word.begin(), word.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    utf8proc_int32_t first = 0;
    utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(word.data()),
                     static_cast<utf8proc_ssize_t>(word.size()), &first);
    const bool cyrillic = first >= 0x400 && first < 0x530;
    std::string p;
    for (std::ptrdiff_t i = 0; i < chars || !taken.insert(p).second; i += 2) {
      if (cyrillic) {
        p += pick(kCyrillicConsonants);
        p += pick(kCyrillicVowels);
      } else {
        p += pick(kLatinConsonants);
        p += pick(kLatinVowels);
      }
    }
    return p;
  }

 private:
  static constexpr std::string_view kCyrillicConsonants[] = {
      "б", "в", "г", "д", "ж", "з", "к", "л", "м", "н",
      "п", "р", "с", "т", "ф", "х", "ц", "ч", "ш"};
  static constexpr std::string_view kCyrillicVowels[] = {"а", "е", "и", "о", "у",
                                                         "ы", "э", "ю", "я"};
  static constexpr std::string_view kLatinConsonants[] = {
      "b", "d", "f", "g", "k", "l", "m", "n", "p", "r", "s", "t", "v", "z"};
  static constexpr std::string_view kLatinVowels[] = {"a", "e", "i", "o",
                                                      "u", "ä", "ö", "ü"};

  template <std::size_t N>
  std::string_view pick(const std::string_view (&pieces)[N]) {
    return pieces[rng_.below(N)];
  }

  kezbench::Rng rng_{kPartnerSeed};
};

/// `kez_gen frequent N OUT FILE...`: the N commonest words of the files (as
/// `each_word` finds them; of two as common, the one seen first), each
/// with a partner from `PartnerMaker`, one pair a line.
int make_frequent(const char* count, const char* out, char** files, int file_count) {
  char* end = nullptr;
  const unsigned long n = std::strtoul(count, &end, 10);
  if (*end != '\0' || n == 0 || n > 1000000 || file_count < 1) return usage();
  std::unordered_map<std::string, std::size_t> counts;
  std::vector<std::string> words;  // in the order first seen
  for (int i = 0; i < file_count; ++i) {
    const std::optional<std::string> text = read_file(files[i]);
    if (!text) {
      std::fprintf(stderr, "kez_gen: cannot read %s\n", files[i]);
      return 1;
    }
    each_word(*text, [&](const std::string& w) {
      if (counts[w]++ == 0) words.push_back(w);
    });
  }
  std::stable_sort(
      words.begin(), words.end(),
      [&](const std::string& a, const std::string& b) { return counts[a] > counts[b]; });
  if (words.size() > n) words.resize(n);
  std::unordered_set<std::string> taken(words.begin(), words.end());
  PartnerMaker maker;
  std::string data;
  for (const std::string& w : words)
    data += "\"" + w + "\", \"" + maker.partner(w, taken) + "\"\n";
  if (!write_file(out, data)) {
    std::fprintf(stderr, "kez_gen: cannot write %s\n", out);
    return 1;
  }
  return 0;
}

}  // namespace

/// Dispatches on the first argument.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "dict") == 0) return make_dict(argv[2], argv[3]);
  if (argc == 5 && std::strcmp(argv[1], "corpus") == 0)
    return make_corpus(argv[2], argv[3], argv[4]);
  if (argc == 5 && std::strcmp(argv[1], "prose") == 0)
    return make_prose(argv[2], argv[3], argv[4]);
  if (argc >= 5 && std::strcmp(argv[1], "repeat") == 0)
    return make_repeat(argv[2], argv[3], argv + 4, argc - 4);
  if (argc >= 5 && std::strcmp(argv[1], "frequent") == 0)
    return make_frequent(argv[2], argv[3], argv + 4, argc - 4);
  return usage();
}
