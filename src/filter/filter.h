// kezcat: the translator as a filter. Every input is translated in order to
// standard output, with nothing else there; diagnostics go to the error
// stream as "kezcat: NAME: reason".
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "core/dictionary.h"
#include "core/langfile.h"
#include "filter/filter_options.h"
#include "platform/env.h"

namespace kez {

/// The exit statuses of kezcat.
inline constexpr int kFilterOk = 0;
inline constexpr int kFilterFailed = 1;    ///< an input or the output failed
inline constexpr int kFilterUnusable = 2;  ///< a usage or dictionary error

/// Loads the dictionary `options` name into `dict` (which should be made
/// without a cap): `-f` as given, else the default dictionary of kez
/// (`default_dictionary_file`: "kez.lng" in the current directory unless
/// there is none, else the installed sample). Returns the name to report it
/// by (the -f value, else "kez.lng") and the load's report.
FileReport load_filter_dictionary(const FilterOptions& options, Env& env,
                                  Dictionary& dict, std::string& name);

/// Runs kezcat with the arguments after the program's name on `env` and
/// returns its exit status. Standard output takes the translations alone,
/// standard error the diagnostics, each line written whole. A standard input
/// that is a terminal (`Env::input_terminal`) is translated line by line, as
/// with -u; without -j, every CPU of `Env::cpus` translates.
int run_filter(std::span<const std::string> args, Env& env);

}  // namespace kez
