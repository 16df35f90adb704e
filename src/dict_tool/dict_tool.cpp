/*
 * Runs the kezdict command line: the entry function at the end finds a subcommand in a table,
 * sorts the arguments into options and files, and calls that subcommand's function with one shared
 * Run. A subcommand loads its input into a DictFile, walks the lines, and sends its output through
 * Run, which reports a failed read or write and keeps the exit status for it. The text views
 * handed around point into the DictFile's bytes, so the file has to outlive them. The exit status
 * separates a run that succeeded, one that found something to complain of, and one that could not
 * do its work.
 */
#include "dict_tool/dict_tool.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/glossary/delimited.h"
#include "core/glossary/tbx.h"
#include "core/langfile.h"
#include "core/text/char_facts.h"
#include "core/text/phrase_table.h"
#include "core/text/unicode.h"
#include "core/text_reach.h"
#include "dict_tool/checks.h"
#include "dict_tool/compact_offsets.h"
#include "dict_tool/dict_file.h"
#include "dict_tool/first_of.h"
#include "platform/file_write.h"
#include "version.h"

namespace kez {
namespace {

/// A subcommand's run: its options, its files, and the system.
struct Run {
  // Held by reference, so the Env has to outlive the Run.
  Env& env;
  // Keyed by the option's name as typed, with its values in the order given. The transparent
  // comparison lets a string_view be looked up without making a string of it.
  std::map<std::string, std::vector<std::string>, std::less<>> options;
  std::vector<std::string> files;
  // Set by the helpers below when a read or write fails. A command that gets false from one of
  // them returns this value.
  int status = kDictToolOk;

  bool has(std::string_view option) const { return options.contains(option); }
  /// The last value of `option`, or `fallback`.
  std::string value(std::string_view option, std::string_view fallback) const {
    const auto it = options.find(option);
    // back() needs at least one value: run_dict_tool pushes one for each option it enters, an
    // empty string for an option that takes none. When an option is repeated the last value wins.
    return it == options.end() ? std::string(fallback) : it->second.back();
  }
  /// Prints "kezdict: what" on the error stream.
  void report(std::string_view what) {
    (void)env.std_err.write("kezdict: " + std::string(what) + "\n");
  }
  /// Prints "kezdict: NAME: what" on the error stream.
  void report(std::string_view name, std::string_view what) {
    report(std::string(name) + ": " + std::string(what));
  }
  /// Writes `text` to standard output; false, with the failure reported,
  /// when it cannot be written.
  bool print(std::string_view text) {
    if (const Status s = env.std_out.write(text); !s.ok()) {
      report("standard output", reason(s.code()));
      status = kDictToolUnusable;
      return false;
    }
    return true;
  }
  /// Reads the language file `name` into `file`; false, with the failure
  /// reported, when it cannot be read.
  bool read(const std::string& name, DictFile& file) {
    // A failed read marks the whole run as unusable but ends nothing by itself; the caller decides
    // whether to go on with the next file.
    if (const Status s = file.read(env.files, language_path(name)); !s.ok()) {
      report(name, reason(s.code()));
      status = kDictToolUnusable;
      return false;
    }
    return true;
  }
  /// Replaces the language file `name` by what `content` puts into a sink,
  /// as kez writes its files; false, with the failure reported, when it
  /// cannot be written.
  bool replace(const std::string& name, const FileContent& content) {
    if (const Status s = replace_file(env.files, language_path(name), content); !s.ok()) {
      report(name, reason(s.code()));
      status = kDictToolUnusable;
      return false;
    }
    return true;
  }
  /// Writes what `content` puts into a sink as the command's result: over
  /// the file `name` with -i, else to standard output, a buffer at a time.
  bool result(const std::string& name, const FileContent& content) {
    // Only commands whose option table lists -i can get here with it set, since the parser refuses
    // options a command does not have.
    if (has("-i")) return replace(name, content);
    FileSink sink(env.std_out);
    content(sink);
    // The sink buffers, so the tail of the output leaves it here at the latest. Without this call
    // a short result would not be written and its failure would go unnoticed.
    if (const Status s = sink.flush(); !s.ok()) {
      report("standard output", reason(s.code()));
      status = kDictToolUnusable;
      return false;
    }
    return true;
  }
  // The lambda holds `text` by reference, which is enough because the content is put into the sink
  // before this call returns.
  bool result(const std::string& name, std::string_view text) {
    return result(name, [&](FileSink& sink) { sink.put(text); });
  }
};

/// An option of a subcommand: its name, and whether it takes a value.
struct Option {
  std::string_view name;
  bool takes_value = false;
};

/// A subcommand: its name, its arguments and options as its usage shows
/// them, what it does, its options, how many files it takes, and its run.
struct Command {
  std::string_view name;
  std::string_view arguments;
  std::string_view help;
  std::vector<Option> options;
  // Both bounds are inclusive and are checked before `run` is called, so a command that takes one
  // file may use files[0] without a test.
  std::size_t least_files, most_files;
  // Returns the exit status of the whole tool.
  int (*run)(Run&);
};

// The largest size_t, so the test for too many files cannot succeed against it.
constexpr std::size_t kAnyFiles = ~std::size_t{0};

/// The pair line of the canonical form, with what followed the pair.
std::string canonical_line(std::string_view english, std::string_view galactic,
                           std::string_view rest) {
  // format_pair ends its line with a line feed, so `rest` goes in just before the last byte. With
  // a rest of " # x" the line reads pair, " # x", line feed. An empty rest leaves the line as it
  // was.
  std::string line = format_pair(Pair{english, galactic});
  line.insert(line.size() - 1, rest);
  return line;
}

/// One string for a pair, as a key of the pairs seen: its texts with a
/// double quote between them, which no text holds.
std::string pair_key(std::string_view english, std::string_view galactic) {
  // Without the separator the pairs "ab", "c" and "a", "bc" would both become "abc" and count as
  // duplicates.
  std::string key;
  key.reserve(english.size() + 1 + galactic.size());
  key.append(english).push_back('"');
  key.append(galactic);
  return key;
}

/// A pair as its line shows it, without the line feed.
std::string shown_pair(std::string_view english, std::string_view galactic) {
  std::string line = format_pair(Pair{english, galactic});
  line.pop_back();
  return line;
}

/// The bytes of `file` after its text's Ctrl-Z, which no reader reads and
/// no command drops.
std::string_view after_text(const DictFile& file) {
  // The slice begins at the place where the text ends, so the Ctrl-Z itself is part of it and is
  // kept when this is written after the new text. It is empty for a file without one.
  return file.bytes().substr(file.text_end());
}

// --- check ---------------------------------------------------------------

int run_check(Run& run) {
  // Every --ignore name is resolved before a file is opened, so a mistyped name stops the run
  // before any problem is printed.
  std::vector<const Check*> skipped;
  if (const auto it = run.options.find("--ignore"); it != run.options.end()) {
    for (const std::string& name : it->second) {
      const Check* c = find_check(name);
      if (!c) {
        run.report("no check is named '" + name + "'; `kezdict --help` lists them");
        return kDictToolUnusable;
      }
      skipped.push_back(c);
    }
  }
  std::size_t errors = 0, warnings = 0;
  std::string out;
  for (const std::string& name : run.files) {
    DictFile file;
    // An unreadable file does not keep the others from being checked. The failure stays in
    // run.status and decides the exit status at the end.
    if (!run.read(name, file)) continue;
    for (const Problem& p : check_file(file, skipped)) {
      (p.check->error ? errors : warnings)++;
      out += name + ":" + std::to_string(p.line) + ": " +
             (p.check->error ? "error: " : "warning: ") + p.message + " [" +
             std::string(p.check->name) + "]\n";
      // Written as it grows, so that a file of many problems needs no more.
      if (out.size() >= (1 << 16)) {
        // A failed write ends the run at once, because later output would have nowhere to go.
        if (!run.print(out)) return run.status;
        out.clear();
      }
    }
  }
  const auto count = [](std::size_t n, std::string_view what) {
    return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
  };
  // The totals cover all files and follow whatever problem lines are still waiting in `out`, so
  // the two go out together.
  out += count(errors, "error") + ", " + count(warnings, "warning") + "\n";
  if (!run.print(out)) return run.status;
  // A file that could not be read outranks errors found in the others. After that only errors
  // count: a run with nothing but warnings still ends as ok.
  if (run.status != kDictToolOk) return run.status;
  return errors ? kDictToolFound : kDictToolOk;
}

// --- fmt -----------------------------------------------------------------

int run_fmt(Run& run) {
  const std::string& name = run.files[0];
  DictFile file;
  if (!run.read(name, file)) return run.status;
  const bool drop_bad = run.has("--drop-bad");
  std::string out;
  // Maps each pair to the number of the line it first stood on, for the message about a repeat.
  std::unordered_map<std::string, std::size_t> seen;
  bool refused = false;
  for (const DictFile::Line& l : file.lines()) {
    const std::string where = name + ":" + std::to_string(l.number);
    // A line of one to three quotes is a broken pair. A line with none, such as a blank one or a
    // comment, is kept, and four or more make a pair.
    if (l.quotes > 0 && l.quotes < 4) {
      run.report(where, drop_bad ? "a line of " + std::to_string(l.quotes) +
                                       " double quotes dropped"
                                 : "a line of " + std::to_string(l.quotes) +
                                       " double quotes holds no pair");
      // The loop goes on after a refusal so that one run names every broken line, though nothing
      // will be written.
      refused = refused || !drop_bad;
      continue;
    }
    if (!l.has_pair()) {
      std::string_view raw = file.raw(l);
      // A byte order mark can only be at the very start of the file. A first line that holds a
      // pair needs no such step, as it is rebuilt from its texts and loses whatever stood before
      // the first quote.
      if (l.number == 1 && raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
      // raw() leaves out the line ending, so lines that ended in CR LF now end in LF, and a last
      // line without a line feed gains one.
      out.append(raw).push_back('\n');
      continue;
    }
    const std::string key = pair_key(file.english(l), file.galactic(l));
    // Texts are compared byte for byte, so pairs that differ in case alone are both kept. A
    // repeated line is dropped whole, along with any comment after its pair.
    if (const auto [it, added] = seen.try_emplace(key, l.number); !added) {
      run.report(where,
                 "the pair repeats line " + std::to_string(it->second) + ": dropped");
      continue;
    }
    // Only the two texts and what follows the fourth quote survive. Spacing and anything else
    // before or between the quotes is replaced by the canonical form.
    out += canonical_line(file.english(l), file.galactic(l), file.rest(l));
  }
  if (refused) {
    run.report(name, "not changed: lines hold no pair (--drop-bad drops them)");
    return kDictToolFound;
  }
  // The result is complete in memory before anything is written, so a refusal above leaves the
  // file of -i as it was.
  out.append(after_text(file));
  return run.result(name, out) ? kDictToolOk : run.status;
}

// --- sort ----------------------------------------------------------------

int run_sort(Run& run) {
  const std::string by = run.value("--by", "english");
  if (by != "english" && by != "galactic") {
    run.report("--by takes english or galactic, not '" + by + "'");
    return kDictToolUnusable;
  }
  const bool by_english = by == "english";
  const std::string& name = run.files[0];
  DictFile file;
  if (!run.read(name, file)) return run.status;

  // Each pair with the lines before it that hold none, kept as the place
  // of its pair's line; what follows the last pair stays at the end.
  std::vector<std::uint32_t> pair_lines;
  // Four bytes hold any line's place, because DictFile refuses a file of more than 0xFFFFFFFE
  // lines. From here on a group is known by its index in pair_lines, which is its rank among the
  // pairs in file order.
  pair_lines.reserve(file.pairs());
  for (const DictFile::Line& l : file.lines())
    if (l.has_pair()) pair_lines.push_back(static_cast<std::uint32_t>(l.index()));
  const std::size_t groups = pair_lines.size();
  // Finds the line again from its bytes at each call, trading time for not keeping two views for
  // every pair. The view returned points into the file, not into the temporary Line.
  const auto text = [&](std::size_t g, bool english) {
    const DictFile::Line l = file.line(pair_lines[g]);
    return english ? file.english(l) : file.galactic(l);
  };

  // The sorted column's folded keys, one after another, and the order of
  // the groups by them; a tie keeps the file's order.
  unicode::FactTable facts;
  // Scratch strings shared by the lambdas below. Each keys_of call overwrites the ones it is
  // given, so comparing two folded keys takes two of them, `folded` and `other_folded`.
  std::string exact, folded, other_folded;
  std::vector<std::uint32_t> order(groups);
  {
    // The inner block frees the keys as soon as the order is known, before the lookup tables for
    // the other column are built.
    std::string keys;
    CompactOffsets key_ends;
    key_ends.reserve(groups);
    for (std::size_t g = 0; g < groups; ++g) {
      unicode::keys_of(text(g, by_english), facts, exact, folded);
      keys += folded;
      // Records where the key ends in the joined string. Keys "ab", "c" and "dd" give the ends 2,
      // 3 and 5, so key 1 starts at 2 and is one byte long.
      key_ends.push_back(keys.size());
    }
    // To be used once `keys` is complete, since appending to the string could move it and leave
    // earlier views dangling.
    const auto key = [&](std::size_t g) {
      const std::uint64_t from = g == 0 ? 0 : key_ends[g - 1];
      return std::string_view(keys).substr(from, key_ends[g] - from);
    };
    for (std::size_t g = 0; g < groups; ++g) order[g] = static_cast<std::uint32_t>(g);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      const int c = key(a).compare(key(b));
      // The group number breaks ties, which gives std::sort the result of a stable sort: groups
      // are numbered in file order and no two compare equal.
      return c < 0 || (c == 0 && a < b);
    });
  }

  // The other column's lookups, exact and folded: which group gives each
  // text before the sort (the first with it in the file's order) and after
  // it (the first in the sorted order).
  const bool other_english = !by_english;
  // The folded form is worked out anew for each call and left in `folded`, so a caller must not
  // expect that string to keep an older key.
  const auto key_hash = [&](std::size_t g, bool by_fold) {
    if (!by_fold) return std::hash<std::string_view>()(text(g, other_english));
    unicode::keys_of(text(g, other_english), facts, exact, folded);
    return std::hash<std::string_view>()(folded);
  };
  // Compares the texts themselves, as two different texts can share a hash.
  const auto same_key = [&](std::size_t e, std::size_t g, bool by_fold) {
    if (!by_fold) return text(e, other_english) == text(g, other_english);
    unicode::keys_of(text(e, other_english), facts, exact, other_folded);
    unicode::keys_of(text(g, other_english), facts, exact, folded);
    return other_folded == folded;
  };
  /// Calls `take(g, first)` for each group in the order `at(i)` gives, with
  /// the first group before it with its text.
  const auto winners = [&](auto&& at, bool by_fold, auto&& take) {
    FirstOf table(groups);
    for (std::size_t i = 0; i < groups; ++i) {
      const std::size_t g = at(i);
      // Gives an earlier group with the same key, or nothing when g is the first with it; value_or
      // then names g as its own winner. The table is handed group numbers, and the two lambdas
      // turn a number back into a comparison or a hash.
      const auto f = table.first(
          key_hash(g, by_fold), g, [&](std::size_t e) { return same_key(e, g, by_fold); },
          [&](std::size_t e) { return key_hash(e, by_fold); });
      take(g, f.value_or(g));
    }
  };
  // Each change once, exact before folded, by the line of the pair that
  // would win.
  struct Change {
    // Both are group numbers: `was` gives the text in the file's present order, `now` would give
    // it after the sort.
    std::size_t was, now;
    bool folded;
  };
  std::vector<Change> changes;
  // Shared by both rounds. Texts that match exactly match when folded too, so without this set a
  // change found in the exact round would be reported again by the folded one.
  std::set<std::pair<std::size_t, std::size_t>> told;
  for (const bool by_fold : {false, true}) {
    // Whether each group gives its text before the sort.
    std::vector<bool> gave(groups);
    // First walk, in file order: a group gives its text when no earlier group has it. The second
    // walk needs the finished vector.
    winners([](std::size_t i) { return i; }, by_fold,
            [&](std::size_t g, std::size_t first) { gave[g] = first == g; });
    winners([&](std::size_t i) { return order[i]; }, by_fold,
            [&](std::size_t g, std::size_t now) {
              if (gave[g] && now != g && told.insert({g, now}).second)
                changes.push_back({g, now, by_fold});
            });
  }
  // Orders the reports by the line number they will show. Being stable, it keeps exact changes
  // ahead of folded ones for the same line.
  std::stable_sort(changes.begin(), changes.end(), [&](const Change& x, const Change& y) {
    return pair_lines[x.now] < pair_lines[y.now];
  });
  for (const Change& c : changes) {
    const DictFile::Line a = file.line(pair_lines[c.was]);
    const DictFile::Line b = file.line(pair_lines[c.now]);
    // The report is placed at the pair that would win and names the line of the pair that gives
    // the text now.
    run.report(name + ":" + std::to_string(b.number),
               std::string(by_english ? "galactic " : "English ") + "\"" +
                   std::string(text(c.now, other_english)) + "\"" +
                   (c.folded ? " (case folded)" : "") + " would give \"" +
                   std::string(by_english ? file.english(b) : file.galactic(b)) +
                   "\" instead of \"" +
                   std::string(by_english ? file.english(a) : file.galactic(a)) +
                   "\" of line " + std::to_string(a.number));
  }
  // The changes are reported with --force too; the option only lets the sort go ahead.
  if (!changes.empty() && !run.has("--force")) {
    run.report(name,
               "not sorted: the sort would change what the other column gives "
               "(--force sorts all the same)");
    return kDictToolFound;
  }
  // The lines from `from` to `to`, each with its line feed.
  const auto put_lines = [&](FileSink& sink, std::size_t from, std::size_t to) {
    // `to` is exclusive. The slice runs up to the line feed, so a carriage return before it is
    // kept, and the added line feed also completes a last line that had none.
    for (std::size_t i = from; i < to; ++i) {
      const DictFile::Line l = file.line(i);
      sink.put(file.bytes().substr(l.start, l.end - l.start));
      sink.put("\n");
    }
  };
  const bool done = run.result(name, [&](FileSink& sink) {
    for (const std::uint32_t g : order)
      put_lines(sink, g == 0 ? 0 : pair_lines[g - 1] + std::size_t{1},
                pair_lines[g] + std::size_t{1});
    // Lines after the last pair belong to no group and stay last. In a file without pairs this
    // copies every line.
    put_lines(sink, groups == 0 ? 0 : pair_lines.back() + std::size_t{1},
              file.line_count());
    sink.put(after_text(file));
  });
  return done ? kDictToolOk : run.status;
}

// --- merge ---------------------------------------------------------------

int run_merge(Run& run) {
  const std::string policy = run.value("--on-conflict", "first");
  if (policy != "first" && policy != "last" && policy != "fail") {
    run.report("--on-conflict takes first, last or fail, not '" + policy + "'");
    return kDictToolUnusable;
  }
  // The texts are copied because each DictFile is gone once its turn in the loop is over, while
  // the kept pairs last until the output.
  struct Kept {
    std::string english, galactic, where;
  };
  std::vector<Kept> kept;
  // All three map a text or pair to a place in `kept`. Entries there are overwritten but not
  // removed, so a place stays valid as the vector grows.
  std::unordered_map<std::string, std::size_t> by_pair, by_english, by_galactic;
  std::size_t conflicts = 0;
  for (const std::string& name : run.files) {
    DictFile file;
    if (!run.read(name, file)) return run.status;
    for (const DictFile::Line& l : file.lines()) {
      if (!l.has_pair()) continue;
      const std::string english(file.english(l)), galactic(file.galactic(l));
      const std::string where = name + ":" + std::to_string(l.number);
      if (by_pair.contains(pair_key(english, galactic))) continue;  // a duplicate
      // The English text is looked up first and the galactic one only if that finds nothing, so a
      // pair adds at most one conflict, even when both its texts are taken.
      std::optional<std::size_t> earlier;
      if (const auto it = by_english.find(english); it != by_english.end())
        earlier = it->second;
      else if (const auto jt = by_galactic.find(galactic); jt != by_galactic.end())
        earlier = jt->second;
      if (earlier) {
        ++conflicts;
        // This reference into `kept` would dangle after a push_back. The only push_back in the
        // loop comes after its last use.
        Kept& e = kept[*earlier];
        run.report(where, shown_pair(english, galactic) + " conflicts with " + e.where +
                              ": " + shown_pair(e.english, e.galactic));
        if (policy == "last") {
          // The old entries have to go while `e` still holds the old texts, since those are the
          // keys to erase. Afterwards the new pair takes over the same place, so it is written
          // where the earlier one stood.
          by_pair.erase(pair_key(e.english, e.galactic));
          by_english.erase(e.english);
          by_galactic.erase(e.galactic);
          e = {english, galactic, where};
          by_pair[pair_key(english, galactic)] = *earlier;
          by_english.try_emplace(english, *earlier);
          by_galactic.try_emplace(galactic, *earlier);
          continue;
        }
      }
      // Reached by new pairs, and by conflicting ones under first and fail. Under first, "a", "x"
      // and then "a", "y" are therefore both written in that order, and try_emplace leaves the
      // entry for "a" with the earlier pair.
      by_pair.try_emplace(pair_key(english, galactic), kept.size());
      by_english.try_emplace(english, kept.size());
      by_galactic.try_emplace(galactic, kept.size());
      kept.push_back({english, galactic, where});
    }
  }
  // Tested after all files are read, so that every conflict has been reported before the run gives
  // up.
  if (policy == "fail" && conflicts) {
    run.report(std::to_string(conflicts) + (conflicts == 1 ? " conflict" : " conflicts") +
               ": nothing written");
    return kDictToolFound;
  }
  std::string out;
  // Lines are rebuilt from the two texts alone; comments and lines without a pair do not reach the
  // output.
  for (const Kept& k : kept) out += format_pair(Pair{k.english, k.galactic});
  return run.print(out) ? kDictToolOk : run.status;
}

// --- stats ---------------------------------------------------------------

int run_stats(Run& run) {
  const std::string& name = run.files[0];
  DictFile file;
  if (!run.read(name, file)) return run.status;
  // In each two-element array, index 0 counts the English column and index 1 the galactic one.
  std::size_t phrases[2] = {}, by_kez[2] = {}, by_kezcat[2] = {}, duplicates = 0,
              conflicts[2] = {}, longest = 0;
  std::string longest_text;
  std::unordered_map<std::string, std::size_t> pairs;
  // Keys and values are views into `file`, which is not changed while the maps exist.
  std::unordered_map<std::string_view, std::string_view> partner[2];
  for (const DictFile::Line& l : file.lines()) {
    if (!l.has_pair()) continue;
    const std::string_view texts[2] = {file.english(l), file.galactic(l)};
    // Repeats of an exact pair are counted and then skipped, so the figures below describe
    // distinct pairs.
    if (!pairs.try_emplace(pair_key(texts[0], texts[1]), 0).second) {
      ++duplicates;
      continue;
    }
    for (int c = 0; c < 2; ++c) {
      const std::string_view t = texts[c];
      // Each of these adds a bool, so a text counts as 0 or 1.
      phrases[c] += phrase_words(t).has_value();
      by_kez[c] += stream_can_match(t);
      by_kezcat[c] += text_mode_can_match(t);
      // The map keeps the first partner seen. For "a" with "x", then "y", then "z", the partner
      // stays "x" and two conflicts are counted for the English column.
      const auto [it, added] = partner[c].try_emplace(t, texts[1 - c]);
      conflicts[c] += !added && it->second != texts[1 - c];
      // Strictly longer, so the first of several equally long texts is the one shown.
      if (t.size() > longest) {
        longest = t.size();
        longest_text = std::string(t);
      }
    }
  }
  const auto line = [](std::string_view what, std::size_t english, std::size_t galactic) {
    return std::string(what) + ": " + std::to_string(english) + " English, " +
           std::to_string(galactic) + " galactic\n";
  };
  // This total includes the duplicates, unlike the counts taken in the loop. Three pair lines of
  // which two are the same print 3 pairs and 1 duplicate.
  std::string out = "pairs: " + std::to_string(file.pairs()) + "\n";
  out += "duplicates: " + std::to_string(duplicates) + "\n";
  out += line("phrases", phrases[0], phrases[1]);
  out += line("texts kez matches in a stream", by_kez[0], by_kez[1]);
  out += line("texts kezcat matches", by_kezcat[0], by_kezcat[1]);
  out += line("texts with another partner earlier", conflicts[0], conflicts[1]);
  out += "longest text: " + std::to_string(longest) + " bytes";
  // With no pair, or with empty texts only, the line ends after the byte count.
  out += longest ? ", \"" + longest_text + "\"\n" : "\n";
  return run.print(out) ? kDictToolOk : run.status;
}

// --- import and export ---------------------------------------------------

/// The comment of a pair line, as export reads it from what follows the
/// fourth quote and import writes it there: " # comment".
constexpr std::string_view kCommentMark = " # ";

/// The delimiter and quoting of a glossary format.
struct Delimited {
  char delimiter;
  glossary::Quoting quoting;
};

/// The format `format` (csv or tsv) with the delimiter of --delimiter, or
/// nothing, with the fault reported, for a format or delimiter there is no
/// such thing as.
std::optional<Delimited> delimited_format(std::string_view option, Run& run) {
  // A missing option gives an empty string, which matches no format and is reported like a wrong
  // one. The callers handle tbx before they come here, so it is named in the message but not
  // looked for.
  const std::string format = run.value(option, "");
  std::optional<Delimited> d;
  if (format == "csv") d = Delimited{',', glossary::Quoting::rfc4180};
  if (format == "tsv") d = Delimited{'\t', glossary::Quoting::none};
  if (!d) {
    run.report(std::string(option) + " takes csv, tsv or tbx, not '" + format + "'");
    return std::nullopt;
  }
  if (run.has("--delimiter")) {
    const std::string delimiter = run.value("--delimiter", "");
    // A record is built from quotes and line breaks, so neither can separate fields. The size test
    // comes first and also turns away an empty value, which makes reading delimiter[0] valid.
    if (delimiter.size() != 1 || delimiter == "\"" || delimiter == "\n" ||
        delimiter == "\r") {
      run.report("--delimiter takes one byte, not a double quote or a line break");
      return std::nullopt;
    }
    d->delimiter = delimiter[0];
  }
  return d;
}

/// The 0-based place of the column `name` among `header`'s fields (by name,
/// whatever the case of ASCII letters), or of the column numbered `name`
/// from 1; nothing when there is none.
std::optional<std::size_t> column_place(std::string_view name,
                                        const std::vector<std::string>* header) {
  // Digits are taken as a number before any name is looked for, so a header field called "2"
  // cannot be chosen by its name. At most nine digits pass, up to 999999999, which keeps stoul
  // from throwing for a value out of range.
  if (!name.empty() && name.size() < 10 &&
      name.find_first_not_of("0123456789") == std::string_view::npos) {
    const std::size_t n = std::stoul(std::string(name));
    // Columns count from 1, and the subtraction below would wrap around for 0.
    if (n == 0) return std::nullopt;
    return n - 1;
  }
  if (!header) return std::nullopt;
  // Changes ASCII letters alone and depends on no locale; other bytes have to match exactly.
  const auto lower = [](std::string text) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return text;
  };
  // When a name occurs twice in the header the leftmost column is taken.
  for (std::size_t i = 0; i < header->size(); ++i)
    if (lower((*header)[i]) == lower(std::string(name))) return i;
  return std::nullopt;
}

/// The language tags of --languages ENGLISH,GALACTIC (en,qga), or
/// nothing, with the fault reported.
std::optional<glossary::TbxLanguages> tbx_languages(Run& run) {
  glossary::TbxLanguages tags;
  // Without the option the defaults of TbxLanguages stand.
  if (!run.has("--languages")) return tags;
  const std::string given = run.value("--languages", "");
  const std::size_t comma = given.find(',');
  // Both sides of the comma must hold something: "en", ",qga" and "en," are all refused.
  if (comma == std::string::npos || comma == 0 || comma + 1 == given.size()) {
    run.report("--languages takes two language tags, ENGLISH,GALACTIC, not '" + given +
               "'");
    return std::nullopt;
  }
  tags.english = given.substr(0, comma);
  tags.galactic = given.substr(comma + 1);
  return tags;
}

/// A pair line of a term pair, with its note as the comment; false, with
/// the fault reported, when a language file cannot hold it.
bool put_term_pair(Run& run, const std::string& where, std::string_view english,
                   std::string_view galactic, std::string_view comment,
                   std::string& out) {
  // All three fields are tested before `out` is touched, so a refused record leaves no
  // half-written line. The first field that does not fit is the one reported.
  for (const auto& [text, what] :
       {std::pair{english, "English"}, {galactic, "galactic"}, {comment, "comment"}}) {
    // A carriage return is refused here on top of what language_file_can_hold refuses.
    if (language_file_can_hold(text) && text.find('\r') == std::string_view::npos)
      continue;
    run.report(where, "the " + std::string(what) +
                          " field holds a double quote or a line break, which a language "
                          "file cannot hold: the record is skipped");
    return false;
  }
  // An empty comment gets no mark, so the line then ends right after its fourth quote.
  out += canonical_line(
      english, galactic,
      comment.empty() ? std::string() : std::string(kCommentMark) + std::string(comment));
  return true;
}

// Turns a TBX glossary into pair lines. DictFile serves here only to load the bytes; its division
// into lines is not used. What read_tbx could read is written even when it also found problems,
// and the exit status then tells that something was left out.
int import_tbx(Run& run) {
  const auto tags = tbx_languages(run);
  if (!tags) return kDictToolUnusable;
  const std::string& name = run.files[0];
  DictFile file;
  if (!run.read(name, file)) return run.status;
  std::vector<glossary::TbxProblem> problems;
  const std::vector<glossary::TermPair> pairs =
      glossary::read_tbx(file.bytes(), *tags, problems);
  for (const glossary::TbxProblem& p : problems)
    run.report(p.line ? name + ":" + std::to_string(p.line) : name, p.message);
  bool skipped = !problems.empty();
  std::string out;
  // put_term_pair stands on the left of the || so that it runs for every pair. The other way
  // round, the first skipped record would keep all later ones from being written.
  for (const glossary::TermPair& p : pairs)
    skipped = !put_term_pair(run, name + ":" + std::to_string(p.line), p.english,
                             p.galactic, p.note, out) ||
              skipped;
  if (!run.print(out)) return run.status;
  return skipped ? kDictToolFound : kDictToolOk;
}

// Turns a csv or tsv glossary into pair lines: read all records, settle which columns hold the
// texts and whether the first record is a header, then write one line a record. Records that
// cannot be held are reported and skipped, and the rest is still written.
int run_import(Run& run) {
  if (run.value("--from", "") == "tbx") return import_tbx(run);
  const std::optional<Delimited> d = delimited_format("--from", run);
  if (!d) return kDictToolUnusable;
  const std::string& name = run.files[0];
  DictFile file;
  if (!run.read(name, file)) return run.status;
  std::vector<glossary::Problem> problems;
  const std::vector<glossary::Record> records =
      glossary::read_delimited(file.bytes(), d->delimiter, d->quoting, problems);

  // The columns: by name from a header, or by number; a header unless the
  // columns are numbers, or the options say otherwise. Without options, a
  // first record that names the columns english and galactic is a header,
  // and else the columns are the first two, a third the comment.
  std::string columns = run.value("--columns", "english,galactic");
  // With no options, a first record of "english,galactic" keeps the names and becomes the header.
  // A first record of "hello,xyz" switches to "1,2", which makes by_number true below and so the
  // first record data.
  if (!run.has("--columns") && !run.has("--header") && !run.has("--no-header") &&
      !records.empty() &&
      !(column_place("english", &records.front().fields) &&
        column_place("galactic", &records.front().fields)))
    columns = "1,2";
  // Without a comma the whole value is the English column and the galactic name is empty.
  const std::size_t comma = columns.find(',');
  const std::string english_name = columns.substr(0, comma);
  const std::string galactic_name =
      comma == std::string::npos ? std::string() : columns.substr(comma + 1);
  // A null header leaves column_place nothing but numbers to accept, which makes this a test of
  // how the columns were written.
  const bool by_number = column_place(english_name, nullptr).has_value() &&
                         column_place(galactic_name, nullptr).has_value();
  bool header = !by_number;
  if (run.has("--header")) header = true;
  // Tested last, so --no-header wins when both options are given.
  if (run.has("--no-header")) header = false;
  // Null means that there is no header to look names up in, and further down also that the first
  // record is data.
  const std::vector<std::string>* names =
      header && !records.empty() ? &records.front().fields : nullptr;
  const auto english_at = column_place(english_name, names);
  const auto galactic_at = column_place(galactic_name, names);
  // With a header the comment is the column of that name. Without one it is the third column when
  // the others go by number; the empty name otherwise finds none. A comment column is optional, so
  // its absence is no fault.
  const auto comment_at = names ? column_place("comment", names)
                                : column_place(by_number ? "3" : "", nullptr);
  // The same column for both texts is refused as well, which also catches a name and a number that
  // lead to one place.
  if (!english_at || !galactic_at || *english_at == *galactic_at) {
    run.report(name, "no columns '" + columns + "'" + (names ? " in its header" : "") +
                         " (--columns ENGLISH,GALACTIC)");
    return kDictToolUnusable;
  }
  // Held back until the columns are settled, so a wrong --columns value is not buried under
  // reports about records.
  for (const glossary::Problem& p : problems)
    run.report(name + ":" + std::to_string(p.line),
               p.message + ": the record is skipped");
  bool skipped = !problems.empty();
  std::string out;
  for (std::size_t r = names ? 1 : 0; r < records.size(); ++r) {
    const glossary::Record& rec = records[r];
    // A record may have fewer fields than the header. A column beyond its end reads as empty
    // instead of reaching past the vector.
    const auto field = [&](std::optional<std::size_t> at) -> std::string_view {
      return at && *at < rec.fields.size() ? std::string_view(rec.fields[*at]) : "";
    };
    const std::string_view english = field(english_at), galactic = field(galactic_at),
                           comment = field(comment_at);
    // Such a record is passed over in silence and does not affect the exit status. With just one
    // of the texts empty it is still written.
    if (english.empty() && galactic.empty()) continue;
    if (!put_term_pair(run, name + ":" + std::to_string(rec.line), english, galactic,
                       comment, out))
      skipped = true;
  }
  if (!run.print(out)) return run.status;
  return skipped ? kDictToolFound : kDictToolOk;
}

/// What follows a pair on its line, as its comment: without the mark import
/// writes, or the white space before it.
std::string_view comment_of(const DictFile& file, const DictFile::Line& l) {
  std::string_view rest = file.rest(l);
  // The mark is removed exactly as import wrote it, so a comment comes back unchanged: " # note"
  // gives "note". Any other rest loses only its leading blanks, so a tab and "# note" gives "#
  // note".
  if (rest.starts_with(kCommentMark)) return rest.substr(kCommentMark.size());
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
    rest.remove_prefix(1);
  return rest;
}

// Turns the pairs into a TBX glossary with their comments as notes. The output is built only after
// every pair has passed the test, so one text that does not fit stops the export, where the csv
// and tsv export would skip a pair.
int export_tbx(Run& run) {
  const auto tags = tbx_languages(run);
  if (!tags) return kDictToolUnusable;
  const std::string& name = run.files[0];
  DictFile file;
  if (!run.read(name, file)) return run.status;
  std::vector<glossary::TermPair> pairs;
  for (const DictFile::Line& l : file.lines()) {
    if (!l.has_pair()) continue;
    pairs.push_back({l.number, std::string(file.english(l)),
                     std::string(file.galactic(l)), std::string(comment_of(file, l))});
    // Refers into the vector, so it is valid only until the next push_back, in the next turn of
    // the loop.
    const glossary::TermPair& p = pairs.back();
    if (!glossary::tbx_can_hold(p.english) || !glossary::tbx_can_hold(p.galactic) ||
        !glossary::tbx_can_hold(p.note)) {
      run.report(name + ":" + std::to_string(l.number),
                 "a text holds a control character or bytes that are not UTF-8, which "
                 "TBX cannot hold: nothing written");
      return kDictToolFound;
    }
  }
  std::string out;
  // The texts have been tested by now, so a refusal is put down to the language tags.
  if (!glossary::write_tbx(out, pairs, *tags)) {
    run.report("--languages: two different tags, each one TBX can hold, are needed");
    return kDictToolUnusable;
  }
  return run.print(out) ? kDictToolOk : run.status;
}

// Writes the pairs as csv or tsv under a header naming the columns, which run_import recognises
// without further options as long as the delimiter is the same. The file is walked twice: once to
// learn whether there is a comment at all, once to write.
int run_export(Run& run) {
  if (run.value("--to", "") == "tbx") return export_tbx(run);
  const std::optional<Delimited> d = delimited_format("--to", run);
  if (!d) return kDictToolUnusable;
  const std::string& name = run.files[0];
  DictFile file;
  if (!run.read(name, file)) return run.status;
  // Decided for the whole file in advance, so that the header and all records have the same number
  // of fields. One comment anywhere gives every record a comment field, empty where there is none.
  bool comments = false;
  for (const DictFile::Line& l : file.lines())
    comments = comments || (l.has_pair() && !comment_of(file, l).empty());
  std::string out;
  // The fields are views: first of literals, then of the file's bytes. The vector is reused for
  // each record.
  std::vector<std::string_view> fields = {"english", "galactic"};
  if (comments) fields.push_back("comment");
  glossary::write_record(out, fields, d->delimiter, d->quoting);
  bool skipped = false;
  for (const DictFile::Line& l : file.lines()) {
    if (!l.has_pair()) continue;
    fields = {file.english(l), file.galactic(l)};
    if (comments) fields.push_back(comment_of(file, l));
    const bool fits = std::all_of(fields.begin(), fields.end(), [&](std::string_view f) {
      return glossary::field_fits_unquoted(f, d->delimiter);
    });
    // Only a format without quoting has to turn a field away; with quoting, a field that holds the
    // delimiter can still be written.
    if (d->quoting == glossary::Quoting::none && !fits) {
      run.report(name + ":" + std::to_string(l.number),
                 "a text holds the delimiter, which " + run.value("--to", "") +
                     " cannot quote: the pair is skipped");
      skipped = true;
      continue;
    }
    glossary::write_record(out, fields, d->delimiter, d->quoting);
  }
  if (!run.print(out)) return run.status;
  return skipped ? kDictToolFound : kDictToolOk;
}

// --- the table of subcommands ---------------------------------------------

const std::vector<Command>& commands() {
  // Built at the first call and kept, so iterators into it stay valid for the whole run. The order
  // is the one the help shows. Entries are positional: name, arguments, help, options, least and
  // most files, run; an option given by its name alone takes no value.
  static const std::vector<Command> kCommands = {
      {"check",
       "[--ignore NAME]... FILE...",
       "report every problem of the language files, as FILE:LINE: error|warning: "
       "message [NAME]",
       {{"--ignore", true}},
       1,
       kAnyFiles,
       run_check},
      {"fmt",
       "[-i] [--drop-bad] FILE",
       "write the file in the canonical form, one \"%s\", \"%s\" a line, exact "
       "duplicates dropped",
       {{"-i"}, {"--drop-bad"}},
       1,
       1,
       run_fmt},
      {"sort",
       "[--by english|galactic] [-i] [--force] FILE",
       "sort the pairs by the folded key of a column, stably",
       {{"--by", true}, {"-i"}, {"--force"}},
       1,
       1,
       run_sort},
      {"merge",
       "[--on-conflict first|last|fail] FILE...",
       "write the union of the files' pairs in order, duplicates dropped",
       {{"--on-conflict", true}},
       1,
       kAnyFiles,
       run_merge},
      {"stats",
       "FILE",
       "count the pairs, phrases, duplicates and conflicts of the file",
       {},
       1,
       1,
       run_stats},
      {"import",
       "--from csv|tsv|tbx [--columns ENGLISH,GALACTIC] [--header|--no-header] "
       "[--delimiter C] [--languages EN,GAL] FILE",
       "write the pairs of a glossary as a language file, a comment column after them",
       {{"--from", true},
        {"--columns", true},
        {"--header"},
        {"--no-header"},
        {"--delimiter", true},
        {"--languages", true}},
       1,
       1,
       run_import},
      {"export",
       "--to csv|tsv|tbx [--delimiter C] [--languages EN,GAL] FILE",
       "write the pairs of a language file as a glossary",
       {{"--to", true}, {"--delimiter", true}, {"--languages", true}},
       1,
       1,
       run_export},
  };
  return kCommands;
}

// The short reminder printed after a command line fault; the full list is left to --help.
std::string usage_line() {
  return "usage: kezdict COMMAND [OPTION]... FILE...  (kezdict --help lists the "
         "commands)\n";
}

}  // namespace

// Builds the help from the same command and check tables that the parser and --ignore use, so a
// new entry in either shows up here by itself.
std::string dict_tool_help() {
  std::string help = "usage: kezdict COMMAND [OPTION]... FILE...\n\nCommands:\n";
  for (const Command& c : commands()) {
    help += "  kezdict " + std::string(c.name) + " " + std::string(c.arguments) + "\n";
    help += "      " + std::string(c.help) + "\n";
  }
  help += "\nChecks (for --ignore):\n";
  for (const Check& c : checks()) {
    std::string name(c.name);
    // Pads the name to 19 columns so the kinds line up, with at least one space after a longer
    // name: 5 letters become 19 characters, 25 become 26.
    name.resize(std::max<std::size_t>(name.size() + 1, 19), ' ');
    help +=
        "  " + name + (c.error ? "error: " : "warning: ") + std::string(c.what) + "\n";
  }
  help +=
      "\n  kezdict --help      print this help\n  kezdict --version   print the "
      "version\n";
  return help;
}

// Parses the arguments and runs the chosen command. Options and files may come in any order after
// the command's name, and everything is checked against the command's table entry before it runs,
// so a faulty command line touches no file.
int run_dict_tool(std::span<const std::string> args, Env& env) {
  Run run{env, {}, {}};
  // For faults in the command line itself: says what is wrong, adds the usage line, and gives the
  // status to return.
  const auto usage = [&](std::string_view what) {
    (void)env.std_err.write("kezdict: " + std::string(what) + "\n" + usage_line());
    return kDictToolUnusable;
  };
  if (args.empty()) return usage("no command");
  if (args[0] == "--help" || args[0] == "-h")
    return run.print(dict_tool_help()) ? 0 : run.status;
  if (args[0] == "--version") {
    return run.print("kezdict (kez) " KEZ_VERSION "\n") ? 0 : run.status;
  }
  const auto& table = commands();
  const auto command = std::find_if(table.begin(), table.end(),
                                    [&](const Command& c) { return c.name == args[0]; });
  if (command == table.end()) return usage("no command is named '" + args[0] + "'");
  bool options_end = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" counts as a file name, and after "--" so does everything else, which lets a file
    // name begin with a dash.
    if (options_end || a == "-" || !a.starts_with('-')) {
      run.files.push_back(a);
      continue;
    }
    if (a == "--") {
      options_end = true;
      continue;
    }
    std::string name = a, value;
    const std::size_t eq = a.find('=');
    // Only long options may carry their value after an equals sign: "--by=galactic" splits into
    // "--by" and "galactic", while "-i=x" stays whole and is then found to be no option.
    if (a.starts_with("--") && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
    }
    const auto option = std::find_if(command->options.begin(), command->options.end(),
                                     [&](const Option& o) { return o.name == name; });
    if (option == command->options.end())
      return usage(std::string(command->name) + " has no option " + name);
    // Tests for the sign, not for an empty value, so "--by=" passes on an empty string.
    if (option->takes_value && eq == std::string::npos) {
      if (i + 1 == args.size()) return usage(name + " needs a value");
      // Takes the next argument whatever it looks like, even one that begins with a dash, and
      // moves the loop past it.
      value = args[++i];
    } else if (!option->takes_value && eq != std::string::npos) {
      return usage(name + " takes no value");
    }
    // Stored for options without a value too, as an empty string: the entry is what has() looks
    // for, and value() relies on there being an element.
    run.options[name].push_back(value);
  }
  if (run.files.size() < command->least_files)
    return usage(std::string(command->name) + " needs a file");
  // The table's upper bounds are either one file or no limit, which is why the message can speak
  // of one file.
  if (run.files.size() > command->most_files)
    return usage(std::string(command->name) + " takes one file");
  // Memory running out is the one exception turned into an exit status here. By the time the
  // handler runs, the command's own files and tables have been freed, which leaves room for the
  // message.
  try {
    return command->run(run);
  } catch (const std::bad_alloc&) {
    run.report(reason(ENOMEM));
    return kDictToolUnusable;
  }
}

}  // namespace kez
