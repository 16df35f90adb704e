/*
 * Turns kezcat's arguments into a `FilterArgs` and builds the usage, help and version texts. One
 * table of options feeds the getopt strings, the usage line and the help, with the direction
 * options spliced in from `kDirections`; only the effect of each letter is written apart, in the
 * switch of the reader. Errors are returned as values and nothing is printed here. Parsing runs on
 * getopt's global state, so two calls of the reader must not overlap.
 */
#include "filter/filter_options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

#include "version.h"

namespace kez {
namespace {

/// One option of kezcat. The row without a letter stands for the direction
/// options, which the direction rows name and describe.
struct FilterOption {
  char letter;                 ///< the short option; 0 for the directions
  std::string_view argument;   ///< the name of its argument; empty: none
  std::string_view long_name;  ///< its long form; empty: none (then in the usage line)
  std::string_view help;       ///< its line in the help, after the names
  bool or_next = false;        ///< the usage line shows it with the next: [-c|-s]
};

// The order of the rows is the order of the usage line and the help, and a row with `or_next` must
// stand directly before its partner. A new letter also needs a case in `read_filter_args`, or it
// ends there as an invalid option.
constexpr auto kFilterOptions = std::to_array<FilterOption>({
    {'f', "DICT", "",
     "Language file (default: ./kez.lng, else the one installed with kez)"},
    {0, "", "", ""},
    {'c', "", "", "Ignore the case of letters", true},
    {'s', "", "", "Match words exactly as written: no folding, no capitals carried"},
    {'m', "", "", "Mark the words the dictionary lacks with [ ]", true},
    {'l', "", "", "List the words the dictionary lacks, one per line, instead"},
    {'w', "", "", "Write kez's word list (as kez -i does) instead of the text"},
    {'j', "N", "",
     "Translate on N threads (default: one for each CPU it may use, up to 32)"},
    {'u', "", "", "Translate and write each line as it arrives, on one thread"},
    {'h', "", "help", "Print this help and exit"},
    {'V', "", "version", "Print the version and exit"},
});

/// The letter of the row that stands for the direction options.
constexpr char kNoLetter = 0;

/// The short options as getopt takes them: "f:cj:uhV" and the directions'.
std::string short_options() {
  std::string s;
  for (const FilterOption& o : kFilterOptions) {
    if (o.letter == kNoLetter) {
      // Each direction's option drops its dash here; none of them takes an argument, so no colon
      // follows.
      for (const Direction& d : kDirections) s += d.option.substr(1);
      continue;
    }
    s += o.letter;
    if (!o.argument.empty()) s += ':';
  }
  return s;
}

/// The direction whose option is the letter `c`, if any.
const Direction* direction_of(int c) {
  for (const Direction& d : kDirections) {
    // The size is tested first, so that the index stays in range and only a dash with one letter
    // can match.
    if (d.option.size() == 2 && d.option[1] == c) return &d;
  }
  return nullptr;
}

/// The thread count of "-j VALUE", or 0 when VALUE is not a number from 1 to
/// `kMostFilterThreads`.
std::size_t thread_count(std::string_view value) {
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // The whole value must be digits: "4x" stops before the end, "" and "-3" give an error, and so
  // does a number too large for the type. "0" parses, and its 0 counts as a refusal for the caller
  // too.
  if (ec != std::errc() || end != value.data() + value.size()) return 0;
  return n <= kMostFilterThreads ? n : 0;
}

// Starts from a fresh `FilterArgs`, so the options read before the error are dropped.
FilterArgs usage_error(std::string error) {
  FilterArgs args;
  args.command = FilterCommand::usage_error;
  args.error = std::move(error);
  return args;
}

}  // namespace

FilterArgs read_filter_args(std::span<const std::string> args) {
  // getopt_long works on a C argument vector and keeps its place in globals;
  // optind = 0 starts it afresh.
  std::vector<std::string> owned(args.begin(), args.end());
  std::vector<char*> argv;
  static char program[] = "kezcat";
  argv.push_back(program);
  // getopt may reorder these pointers, but the strings stay put in `owned`, which must not grow or
  // shrink while they are in use.
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size() - 1);

  std::vector<option> long_options;
  for (const FilterOption& o : kFilterOptions) {
    // getopt_long needs C strings; `data()` serves because the names in the table are literals.
    // The null flag makes it return the row's letter, so "--help" arrives in the switch as 'h'.
    if (!o.long_name.empty())
      long_options.push_back({o.long_name.data(),
                              o.argument.empty() ? no_argument : required_argument,
                              nullptr, o.letter});
  }
  long_options.push_back({nullptr, 0, nullptr, 0});
  // The leading colon makes getopt return ':' for a missing argument, apart from the '?' of an
  // unknown option.
  const std::string shorts = ":" + short_options();

  FilterArgs read;
  FilterOptions& opts = read.options;
  // Keeps getopt from writing messages of its own; the caller gets the error as text.
  opterr = 0;
  optind = 0;
  for (;;) {
    const int previous = optind ? optind : 1;
    const int c =
        getopt_long(argc, argv.data(), shorts.c_str(), long_options.data(), nullptr);
    if (c == -1) break;
    const std::string_view arg = argv[previous];
    const bool long_form = arg.starts_with("--");
    if (c == '?') {
      if (long_form) {
        for (const FilterOption& o : kFilterOptions) {
          // For "--help=x" getopt_long leaves 'h' in `optopt`, which finds the row; for an unknown
          // name it leaves 0.
          if (optopt != 0 && o.letter == optopt && !o.long_name.empty())
            return usage_error("option '--" + std::string(o.long_name) +
                               "' doesn't allow an argument");
        }
        return usage_error("unrecognized option '" + std::string(arg) + "'");
      }
      return usage_error(std::string("invalid option -- '") + static_cast<char>(optopt) +
                         "'");
    }
    // No long name in the table takes an argument, so `optopt` is a short letter here.
    if (c == ':') {
      return usage_error(std::string("option requires an argument -- '") +
                         static_cast<char>(optopt) + "'");
    }
    if (const Direction* d = direction_of(c)) {
      opts.mode = d->mode;
      continue;
    }
    switch (c) {
      case 'f':
        // `optarg` points into `owned`, which ends with this call; the option keeps its own copy.
        opts.dictionary = optarg;
        break;
      case 'c':
        // -c and -s each set both fields, so the later one fully undoes the earlier.
        opts.letter_case = Case::fold;
        opts.exact_only = false;
        break;
      case 's':
        opts.exact_only = true;
        opts.letter_case = Case::respect;
        break;
      case 'm':
        opts.misses = Misses::bracketed;
        break;
      case 'l':
        opts.misses = Misses::listed;
        break;
      case 'w':
        opts.word_list = true;
        break;
      case 'j':
        opts.threads = thread_count(optarg);
        // In the options 0 means one thread for each CPU, so a refused value, "-j 0" included,
        // must stop here rather than pass for the default.
        if (opts.threads == 0)
          return usage_error("invalid thread count '" + std::string(optarg) +
                             "' (a number from 1 to " +
                             std::to_string(kMostFilterThreads) + ")");
        break;
      case 'u':
        opts.line_by_line = true;
        break;
      case 'h':
        // Returns at once: what follows is not read, and the check of -w below is skipped, so "-w
        // -s -h" prints the help while "-j0 -h" is an error.
        read.command = FilterCommand::help;
        return read;
      case 'V':
        read.command = FilterCommand::version;
        return read;
      default:
        return usage_error(std::string("invalid option -- '") + static_cast<char>(c) +
                           "'");
    }
  }
  // By now getopt has moved the files behind the options, so all from `optind` on are inputs.
  for (int i = optind; i < argc; ++i)
    opts.files.emplace_back(argv[static_cast<std::size_t>(i)]);
  // Checked after the loop, so that the order of the options does not matter and only the final
  // state counts: "-s -c -w" passes, since -c has cleared `exact_only`.
  if (opts.word_list && (opts.exact_only || opts.misses != Misses::copied))
    return usage_error("-w cannot be used with -s, -m or -l");
  return read;
}

std::string_view filter_usage_text() {
  // Built on the first call and kept for the rest of the run, so the returned view stays valid.
  static const std::string text = [] {
    std::string t = "usage: kezcat";
    for (const FilterOption& o : kFilterOptions) {
      if (!o.long_name.empty()) continue;
      if (o.letter == kNoLetter) {
        t += " [";
        for (const Direction& d : kDirections) {
          if (&d != &kDirections.front()) t += '|';
          t += d.option;
        }
        t += ']';
        continue;
      }
      // A row opens a bracket unless the one before it left its own open: -c gives " [-c" and -s
      // then "|-s]". The first row is tested apart because it has none before it.
      const bool opens = &o == &kFilterOptions.front() || !(&o - 1)->or_next;
      t += opens ? " [-" : "|-";
      t += o.letter;
      if (!o.argument.empty()) t.append(" ").append(o.argument);
      if (!o.or_next) t += ']';
    }
    return t + " [--] [FILE...]\n";
  }();
  return text;
}

std::string_view filter_help_text() {
  static const std::string text = [] {
    std::string t(filter_usage_text());
    t += "Translate each FILE word for word to standard output, keeping the text;\n"
         "with no FILE, or where FILE is -, read standard input.\n"
         "\n";
    for (const FilterOption& o : kFilterOptions) {
      if (o.letter == kNoLetter) {
        // Added without padding or a line feed, so `option_help` must bring its own layout.
        for (const Direction& d : kDirections) t += d.option_help;
        continue;
      }
      std::string names = "  -";
      names += o.letter;
      if (!o.argument.empty()) names.append(" ").append(o.argument);
      if (!o.long_name.empty()) names.append(", --").append(o.long_name);
      // The help starts at column 15, or two spaces after longer names: "  -f DICT" is padded from
      // 9 to 15, while "  -V, --version" is 15 long already and grows to 17.
      names.resize(std::max<std::size_t>(names.size() + 2, 15), ' ');
      t.append(names).append(o.help).append("\n");
    }
    t += "\n"
         "Auto mode is the default. Each word the dictionary has is replaced and\n"
         "everything else is copied. A word is found as written, else with its\n"
         "letters folded (its capitals then carried over); -c finds words folded\n"
         "only, -s as written only.\n"
         "Exit status: 0 when all went well, 1 when an input or the output failed,\n"
         "2 for a usage error or a dictionary that cannot be read.\n";
    return t;
  }();
  return text;
}

std::string_view filter_version_text() {
  static const std::string text = std::string("kezcat (kez) ") + KEZ_VERSION + "\n";
  return text;
}

}  // namespace kez
