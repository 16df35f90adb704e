#include "filter/filter.h"

#include <cstdint>
#include <new>
#include <string_view>

#include "core/default_dictionary.h"
#include "core/engine/parallel_translator.h"
#include "core/engine/pump.h"
#include "core/engine/stream_translator.h"
#include "core/text/compiled_dictionary.h"
#include "core/text/text_translator.h"

namespace kez {
namespace {

/// The name reported for standard input, and for standard output.
constexpr std::string_view kStandardInput = "standard input";
constexpr std::string_view kStandardOutput = "standard output";

/// Writes `line` whole on the error stream `err`; where even that fails,
/// nothing more can be told.
void say(WriteFile& err, const std::string& line) {
  (void)err.write(line);
}

/// Prints "kezcat: reason" on the error stream.
void report(WriteFile& err, std::string_view reason) {
  say(err, "kezcat: " + std::string(reason) + "\n");
}

/// Prints "kezcat: NAME: reason" on the error stream.
void report(WriteFile& err, std::string_view name, std::string_view reason) {
  report(err, std::string(name) + ": " + std::string(reason));
}

/// An input file as the engine reads it.
class InputText final : public TextSource {
 public:
  explicit InputText(ReadFile& file) : file_(file) {}
  Status read(std::span<char> room, std::size_t& got) override {
    return file_.read(room, got);
  }

 private:
  ReadFile& file_;
};

/// Standard output as the engine writes it.
class Output final : public TextOutput {
 public:
  explicit Output(WriteFile& file) : file_(file) {}
  Status write(std::string_view bytes) override { return file_.write(bytes); }

 private:
  WriteFile& file_;
};

/// Translates `in` to `out` a line at a time as the lines arrive: whatever a
/// read brings is translated as far as it can be and written at once.
Translated translate_lines(const Translator& translator, LastLine last_line,
                           TextSource& in, TextOutput& out) {
  OutputSink sink(out);
  const std::unique_ptr<Engine> engine = translator.engine(sink);
  TextReader text(in, Reads::as_they_come, translator.ends_at_ctrl_z());
  return pump(*engine, sink, text, last_line);
}

/// What a run translates with: kez's word list over one table of finished
/// translations, or the text kept over one compiled dictionary; either one
/// for every input and every thread.
struct FilterTranslation {
  TranslationTable table;
  std::unique_ptr<Translator> translator;
  LastLine last_line = LastLine::break_if_open;
  bool shared_by_threads = true;
};

/// Readies the translation that `options` ask for, on up to `threads`
/// threads; throws std::bad_alloc.
void ready(FilterTranslation& t, const Dictionary& dict, const FilterOptions& options,
           unsigned threads) {
  if (options.word_list) {
    t.table.build(dict, options.mode, options.letter_case);
    t.translator = std::make_unique<WordListTranslator>(dict, t.table, options.mode,
                                                        options.letter_case);
    // Without the fast table words are looked up in the dictionary's own
    // index, which is built on first use: not for threads to share.
    t.shared_by_threads = t.table.usable();
    return;
  }
  const TextRules rules{.keys = options.exact_only ? KeyUse::exact_only
                                : options.letter_case == Case::fold
                                    ? KeyUse::folded_only
                                    : KeyUse::exact_then_folded,
                        .misses = options.misses};
  t.translator = std::make_unique<TextKeepingTranslator>(
      CompiledDictionary::compile(dict, options.mode, threads), rules);
  t.last_line = LastLine::no_break;
}

/// True when the input `in` is the regular file that `out` writes and has
/// bytes left to read: they would be read again as they are written, without
/// end. An input with nothing left, at its end or empty, is no such harm.
bool input_is_output(ReadFile& in, WriteFile& out) {
  FileInfo a, b;
  if (!in.info(a).ok() || !out.info(b).ok() || !same_regular_file(a, b)) return false;
  std::uint64_t left = 0;
  return !in.remaining(left).ok() || left > 0;
}

}  // namespace

FileReport load_filter_dictionary(const FilterOptions& options, Env& env,
                                  Dictionary& dict, std::string& name) {
  name = options.dictionary.value_or(std::string(kDefaultFile));
  if (options.dictionary) return load_language_file(env.files, dict, name);
  return load_language_file(env.files, dict,
                            default_dictionary_file(env.files, env.program_path));
}

int run_filter(std::span<const std::string> args, Env& env) {
  const FilterArgs read = read_filter_args(args);
  const FilterOptions& options = read.options;
  const auto print = [&](std::string_view text) {
    if (const Status s = env.std_out.write(text); !s.ok()) {
      report(env.std_err, kStandardOutput, reason(s.code()));
      return kFilterFailed;
    }
    return kFilterOk;
  };
  switch (read.command) {
    case FilterCommand::help:
      return print(filter_help_text());
    case FilterCommand::version:
      return print(filter_version_text());
    case FilterCommand::usage_error:
      say(env.std_err, "kezcat: " + read.error + "\n" + std::string(filter_usage_text()));
      return kFilterUnusable;
    case FilterCommand::translate:
      break;
  }

  Dictionary dict(Dictionary::kUnbounded);
  std::string dict_name;
  const FileReport loaded = load_filter_dictionary(options, env, dict, dict_name);
  if (!loaded.ok()) {
    report(env.std_err, dict_name, reason(loaded.status.code()));
    return kFilterUnusable;
  }
  if (loaded.text_without_pairs()) {
    report(env.std_err, dict_name, kNoWordPairs);
    return kFilterUnusable;
  }

  const unsigned threads =
      options.threads ? options.threads : every_core_threads(env.cpus);
  FilterTranslation translation;
  try {
    ready(translation, dict, options, threads);
  } catch (const std::bad_alloc&) {
    report(env.std_err, dict_name, reason(ENOMEM));
    return kFilterUnusable;
  }

  ParallelOptions parallel;
  parallel.threads = options.line_by_line || !translation.shared_by_threads ? 1 : threads;
  parallel.last_line = translation.last_line;

  static const std::string kStandardInputName = "-";
  const std::span<const std::string> inputs =
      options.files.empty() ? std::span<const std::string>(&kStandardInputName, 1)
                            : std::span<const std::string>(options.files);
  int status = kFilterOk;
  Output out(env.std_out);
  for (const std::string& name : inputs) {
    const bool from_stdin = name == "-";
    const std::string_view shown = from_stdin ? kStandardInput : std::string_view(name);
    std::unique_ptr<ReadFile> opened;
    if (!from_stdin) {
      if (const Status s = env.files.open_read(name, opened); !s.ok()) {
        report(env.std_err, shown, reason(s.code()));
        status = kFilterFailed;
        continue;
      }
    }
    ReadFile& file = from_stdin ? env.std_in : *opened;
    if (input_is_output(file, env.std_out)) {
      report(env.std_err, shown, "input file is output file");
      status = kFilterFailed;
      continue;
    }
    InputText text(file);
    Translated translated;
    try {
      if (options.line_by_line || (from_stdin && env.input_terminal)) {
        translated =
            translate_lines(*translation.translator, translation.last_line, text, out);
      } else {
        translated = translate_in_parallel(*translation.translator, parallel, text, out);
      }
    } catch (const std::bad_alloc&) {
      // Not even one thread's buffers could be had (the engine tried fewer
      // threads first), or memory ran out under way: no fault of the input.
      report(env.std_err, reason(ENOMEM));
      status = kFilterFailed;
    }
    if (!translated.read.ok()) {
      report(env.std_err, shown, reason(translated.read.code()));
      status = kFilterFailed;
    }
    if (!translated.written.ok()) {
      // A reader that went away ends the run by SIGPIPE, without a word;
      // where that signal is ignored, the failed write says so.
      report(env.std_err, kStandardOutput, reason(translated.written.code()));
      return kFilterFailed;
    }
  }
  return status;
}

}  // namespace kez
