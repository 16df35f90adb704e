// kezcat: the translator as a filter. Every input is translated in order to
// standard output, with nothing else there; diagnostics go to the error
// stream as "kezcat: NAME: reason".
#pragma once

#include <cstddef>
#include <ostream>
#include <span>
#include <string>

#include "core/dictionary.h"
#include "core/langfile.h"
#include "filter/filter_options.h"
#include "platform/file_system.h"

namespace kez {

/// What a kezcat run works with: the files, the standard streams, and where
/// the program was started from. Everything must outlive the run.
struct FilterEnv {
  FileSystem& files;
  ReadFile& std_in;
  WriteFile& std_out;
  std::ostream& err;
  /// The program's own file by its full name (empty when unknown), which
  /// the installed sample dictionary is found beside.
  std::string program_path;
  /// True when standard input is a terminal: what is typed there is
  /// translated line by line, as with -u.
  bool terminal_input = false;
};

/// The exit statuses of kezcat.
inline constexpr int kFilterOk = 0;
inline constexpr int kFilterFailed = 1;    ///< an input or the output failed
inline constexpr int kFilterUnusable = 2;  ///< a usage or dictionary error

/// Loads the dictionary `options` name into `dict` (which should be made
/// without a cap): `-f` as given, else the default dictionary of kez
/// (`default_dictionary_file`: "kez.lng" in the current directory unless
/// there is none, else the installed sample). Returns the name to report it
/// by (the -f value, else "kez.lng") and the load's report.
FileReport load_filter_dictionary(const FilterOptions& options, FilterEnv& env,
                                  Dictionary& dict, std::string& name);

/// Runs kezcat with the arguments after the program's name and returns its
/// exit status.
int run_filter(std::span<const std::string> args, FilterEnv& env);

}  // namespace kez
