// The dictionary the front ends start from: kez.lng in the current
// directory, or the sample installed with kez where there is none.
#pragma once

#include <string>

#include "core/dictionary.h"
#include "core/langfile.h"
#include "platform/file_system.h"

namespace kez {

/// The sample dictionary installed with kez, for a program installed as
/// `program_path` (its full name, every link followed, as
/// `running_program_path` gives it): the language file in the data directory
/// of the same installation (share/kez/ beside its bin/), by its full name
/// without "." or "..". Empty when `program_path` holds no "/".
std::string installed_dictionary_path(const std::string& program_path);

/// The name of the language file a front end reads when none is named, on
/// `fs`, for a program installed as `program_path`: "kez.lng" (in the
/// current directory) unless there is no such file (ENOENT), then the
/// installed sample (`installed_dictionary_path`) where it is there, and
/// "kez.lng" all the same when it is not. A kez.lng that is there but
/// cannot be read, or cannot even be looked at, is not passed over.
std::string default_dictionary_file(FileSystem& fs, const std::string& program_path);

/// The default dictionary as a front end loaded it.
struct DefaultLoad {
  /// The file read, as the report of the load names it: "kez.lng", or the
  /// installed sample by its full name.
  std::string name{kDefaultFile};
  /// The result of the load.
  FileReport report = {};
};

/// Loads the default dictionary (`default_dictionary_file`) into `dict`.
DefaultLoad load_default_dictionary(FileSystem& fs, Dictionary& dict,
                                    const std::string& program_path);

}  // namespace kez
