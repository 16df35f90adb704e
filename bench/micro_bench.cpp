// kez_micro: micro-benchmarks of one-word lookup, line translation, loading,
// and a word's Unicode keys, by utf8proc and from a table of character facts.
//
// The dictionaries are the benchmark's own (the first 100, 1000 or 8000
// pairs, and 100 000 or 1 000 000 for the tables kezcat builds); words are taken evenly
// from all slots, so a scan meets them on average half way down. Every lookup runs in the
// automatic mode, as stream translation does by default. With case 0 the looked-up words
// are capitalised, so that the folding comparison is what finds them.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/dictionary.h"
#include "core/engine/translation_table.h"
#include "core/langfile.h"
#include "core/lookup.h"
#include "core/text/char_facts.h"
#include "core/text/unicode.h"
#include "core/translate.h"
#include "wordgen.h"

namespace {

constexpr std::size_t kWords = 1024;  // distinct words cycled through per benchmark

/// The first `n` pairs of the benchmark dictionary, made once.
const std::vector<kezbench::Pair>& dictionary(std::size_t n) {
  static std::map<std::size_t, std::vector<kezbench::Pair>> made;
  auto [at, fresh] = made.try_emplace(n);
  if (fresh) at->second = kezbench::make_dictionary(n);
  return at->second;
}

/// `pairs` as a kez table without a cap.
kez::Dictionary table(const std::vector<kezbench::Pair>& pairs) {
  kez::Dictionary dict(kez::Dictionary::kUnbounded);
  for (const kezbench::Pair& p : pairs) dict.append(p.english, p.galactic);
  return dict;
}

/// The benchmark dictionary of `n` pairs as a kez table without a cap.
kez::Dictionary table(std::size_t n) {
  return table(dictionary(n));
}

/// Puts the first letter of `w` in upper case.
void capitalise(std::string& w) {
  if (!w.empty() && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 32);
}

/// Which kind of word a lookup benchmark translates.
enum class Kind { kEnglish, kGalactic, kMiss };

/// `kWords` words of `kind` for the dictionary of `n` pairs, capitalised
/// when ASCII letters fold.
std::vector<std::string> words(Kind kind, std::size_t n, kez::Case letter_case) {
  const std::vector<kezbench::Pair>& pairs = dictionary(n);
  kezbench::TextMaker maker(dictionary(8000), 1);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < kWords; ++i) {
    const kezbench::Pair& p = pairs[(i * 7919) % n];
    std::string w = kind == Kind::kEnglish    ? p.english
                    : kind == Kind::kGalactic ? p.galactic
                                              : maker.unknown_word(i);
    if (letter_case == kez::Case::fold) capitalise(w);
    out.push_back(std::move(w));
  }
  return out;
}

/// The case setting of a benchmark argument: 1 respects case, 0 folds.
kez::Case case_of(std::int64_t arg) {
  return arg ? kez::Case::respect : kez::Case::fold;
}

/// `translate_word` of words of `kind`; arguments: pairs, case (1 respects).
void lookup(benchmark::State& state, Kind kind) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const kez::Case letter_case = case_of(state.range(1));
  kez::Dictionary dict = table(n);
  std::vector<std::string> list = words(kind, n, letter_case);
  // The first lookups scan the table and then build its index: not timed.
  for (std::size_t w = 0; w < 9; ++w)
    benchmark::DoNotOptimize(
        kez::translate_word(dict, list[w], kez::Mode::automatic, letter_case)
            .text.data());
  std::size_t i = 0;
  for (auto _ : state) {
    const kez::Translation r =
        kez::translate_word(dict, list[i], kez::Mode::automatic, letter_case);
    benchmark::DoNotOptimize(r.text.data());
    i = (i + 1) % kWords;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

/// `translate_word` of a word of the English column.
void BM_translate_word_hit_eng(benchmark::State& state) {
  lookup(state, Kind::kEnglish);
}
/// `translate_word` of a word of the galactic column (the English lookup
/// misses first).
void BM_translate_word_hit_gal(benchmark::State& state) {
  lookup(state, Kind::kGalactic);
}
/// `translate_word` of a word found in neither column.
void BM_translate_word_miss(benchmark::State& state) {
  lookup(state, Kind::kMiss);
}

/// The pair counts and case settings of the lookup benchmarks.
void lookup_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"pairs", "case"});
  for (int respect : {1, 0})
    for (int n : {100, 1000, 8000, 100'000, 1'000'000}) b->Args({n, respect});
}

BENCHMARK(BM_translate_word_hit_eng)->Apply(lookup_args);
BENCHMARK(BM_translate_word_hit_gal)->Apply(lookup_args);
BENCHMARK(BM_translate_word_miss)->Apply(lookup_args);

/// The pair counts and case settings of the table builds.
void build_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"pairs", "case"});
  for (int respect : {1, 0})
    for (int n : {8000, 100'000, 1'000'000}) b->Args({n, respect});
  b->Unit(benchmark::kMillisecond);
}

/// The dictionary's own index built by the first indexed lookup, after the
/// lookups that scan; arguments: pairs, case (1 respects). Items are pairs.
void BM_index_build(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const kez::Case letter_case = case_of(state.range(1));
  const std::vector<kezbench::Pair>& pairs = dictionary(n);
  const std::vector<std::string> list = words(Kind::kEnglish, n, letter_case);
  kez::Dictionary dict;
  for (auto _ : state) {
    state.PauseTiming();
    dict = table(pairs);  // the last round's table goes here, untimed
    // The first lookups scan the table; the next one builds the index.
    for (std::size_t i = 0; i < 8; ++i)
      benchmark::DoNotOptimize(dict.slots(list[i], letter_case));
    state.ResumeTiming();
    benchmark::DoNotOptimize(dict.slots(list[8], letter_case));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_index_build)->Apply(build_args);

/// `TranslationTable::build` in the automatic mode; arguments: pairs, case
/// (1 respects). Items are pairs.
void BM_translation_table_build(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const kez::Case letter_case = case_of(state.range(1));
  const kez::Dictionary dict = table(n);
  for (auto _ : state) {
    kez::TranslationTable t;
    t.build(dict, kez::Mode::automatic, letter_case);
    benchmark::DoNotOptimize(t.usable());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_translation_table_build)->Apply(build_args);

/// `append_translation` of typical 12-word lines of corpus text with the
/// 8000-pair dictionary; argument: case (1 respects). Bytes are those of the
/// input lines.
void BM_append_translation(benchmark::State& state) {
  const kez::Case letter_case = case_of(state.range(0));
  std::vector<kezbench::Pair> pairs = kezbench::make_dictionary(8000);
  kez::Dictionary dict = table(8000);
  kezbench::TextMaker maker(pairs, 12);
  std::vector<std::string> lines(64);
  for (std::string& l : lines) maker.words(l, 12);
  std::string result;
  std::size_t i = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    result.clear();
    kez::append_translation(result, lines[i], dict, kez::Mode::automatic, letter_case);
    benchmark::DoNotOptimize(result.data());
    bytes += static_cast<std::int64_t>(lines[i].size());
    i = (i + 1) % lines.size();
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 12);
}
BENCHMARK(BM_append_translation)->ArgName("case")->Arg(1)->Arg(0);

/// `load_language_file` of an 8000-pair language file in a scratch directory.
/// Items are pairs, bytes those of the file.
void BM_load_language_file(benchmark::State& state) {
  std::string dir =
      (std::filesystem::temp_directory_path() / "kez_micro.XXXXXX").string();
  if (!::mkdtemp(dir.data())) {
    state.SkipWithError("cannot make a scratch directory");
    return;
  }
  std::string data;
  for (const kezbench::Pair& p : kezbench::make_dictionary(8000))
    data += "\"" + p.english + "\", \"" + p.galactic + "\"\n";
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  if (std::FILE* f = std::fopen("kez.lng", "wb")) {
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  kez::Dictionary dict;
  for (auto _ : state) {
    kez::FileReport c =
        kez::load_language_file(kez::posix_file_system(), dict, "kez.lng");
    if (c.count != 8000) {
      state.SkipWithError("the language file did not load 8000 pairs");
      break;
    }
    benchmark::DoNotOptimize(dict.pairs().data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 8000);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(data.size()));
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_load_language_file);

/// A word's exact or folded key (`kez::unicode`); arguments: key (0 exact, 1
/// folded), word (0 the ASCII "Friendship", 1 the non-ASCII "Größenwahn").
void BM_unicode_keys(benchmark::State& state) {
  const bool folded = state.range(0) != 0;
  const std::string word = state.range(1) ? "Gr\u00F6\u00DFenwahn" : "Friendship";
  for (auto _ : state) {
    std::string key =
        folded ? kez::unicode::folded_key(word) : kez::unicode::exact_key(word);
    benchmark::DoNotOptimize(key.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(word.size()));
}
BENCHMARK(BM_unicode_keys)
    ->ArgNames({"folded", "non_ascii"})
    ->ArgsProduct({{0, 1}, {0, 1}});

/// A word's folded key by `unicode::simple_keys` from a table of character
/// facts, or by `unicode::folded_key`; arguments: way (0 folded_key, 1
/// simple_keys), word (0 the German "Universitätsplatz", 1 the Russian
/// "Достопримечательность", 2 the ASCII "Friendship").
void BM_simple_keys(benchmark::State& state) {
  const bool simple = state.range(0) != 0;
  const std::string words[] = {
      "Universit\u00E4tsplatz",
      "\u0414\u043E\u0441\u0442\u043E\u043F\u0440\u0438\u043C\u0435\u0447\u0430"
      "\u0442\u0435\u043B\u044C\u043D\u043E\u0441\u0442\u044C",
      "Friendship"};
  const std::string& word = words[state.range(1)];
  kez::unicode::FactTable facts;
  std::string folded;
  if (!kez::unicode::simple_keys(word, facts, folded)) state.SkipWithError("not simple");
  for (auto _ : state) {
    if (simple) {
      benchmark::DoNotOptimize(kez::unicode::simple_keys(word, facts, folded));
      benchmark::DoNotOptimize(folded.data());
    } else {
      std::string key = kez::unicode::folded_key(word);
      benchmark::DoNotOptimize(key.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(word.size()));
}
BENCHMARK(BM_simple_keys)->ArgNames({"simple", "word"})->ArgsProduct({{0, 1}, {0, 1, 2}});

}  // namespace

BENCHMARK_MAIN();
