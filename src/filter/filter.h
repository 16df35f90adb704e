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

/// The sample dictionary installed with kez, for a program installed as
/// `program_path`: the language file in the data directory of the same
/// installation (share/kez/ beside its bin/). Empty when `program_path` is.
std::string installed_dictionary_path(const std::string& program_path);

/// Loads the dictionary `options` name into `dict` (which should be made
/// without a cap): `-f` as given, else "kez.lng" in the current directory
/// when it exists, else the installed sample. Returns the name to report it
/// by (the -f value, else "kez.lng") and the load's report.
FileReport load_filter_dictionary(const FilterOptions& options, FilterEnv& env,
                                  Dictionary& dict, std::string& name);

/// Runs kezcat with the arguments after the program's name and returns its
/// exit status.
int run_filter(std::span<const std::string> args, FilterEnv& env);

}  // namespace kez
