// kez_gen: writes the benchmark dictionary and corpus.
//
//   kez_gen dict N OUT          a language file of the first N pairs
//   kez_gen corpus MB DICT OUT  about MB megabytes (10^6 bytes) of text made
//                               with the pairs of the language file DICT
//   kez_gen prose MB DICT OUT   about MB megabytes of English prose made with
//                               the English words of DICT (a language file in
//                               order of word frequency, as the sample one)
//
// The output depends on the arguments only: the same bytes on every machine.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "wordgen.h"

namespace {

constexpr std::uint64_t kCorpusSeed = 0x6b657a2d636f72ULL;  // "kez-cor"
constexpr std::uint64_t kProseSeed = 0x6b657a2d70726fULL;   // "kez-pro"

/// Prints the usage and returns the exit status for a bad command line.
int usage() {
  std::fputs(
      "usage: kez_gen dict N OUT\n"
      "       kez_gen corpus MB DICT OUT\n"
      "       kez_gen prose MB DICT OUT\n",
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

}  // namespace

/// Dispatches on the first argument.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "dict") == 0) return make_dict(argv[2], argv[3]);
  if (argc == 5 && std::strcmp(argv[1], "corpus") == 0)
    return make_corpus(argv[2], argv[3], argv[4]);
  if (argc == 5 && std::strcmp(argv[1], "prose") == 0)
    return make_prose(argv[2], argv[3], argv[4]);
  return usage();
}
