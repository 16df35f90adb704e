// What a run of kez or kezcat reaches of the system around it, in one
// object: the file system, the standard streams as files, the CPUs it may
// use, where its own file lies and which standard streams are terminals. The
// front ends learn of the system through it alone, so that a test can hand
// them one held in memory (tests/doubles).
#pragma once

#include <cstddef>
#include <string>

#include "platform/file_system.h"

namespace kez {

/// The system as one run sees it. The references must outlive every use.
struct Env {
  FileSystem& files;
  ReadFile& std_in;
  WriteFile& std_out;
  WriteFile& std_err;
  /// The number of CPUs the process may run on (its affinity mask); at
  /// least 1.
  std::size_t cpus = 1;
  /// The program's own file by its full name; empty when unknown. The
  /// installed sample dictionary is found beside it.
  std::string program_path;
  /// True when standard input is a terminal, and when standard output is.
  bool input_terminal = false;
  bool output_terminal = false;
};

/// This process's own: `posix_file_system()`, descriptors 0, 1 and 2 (which
/// stay open), its affinity mask, its program file and its terminals. Made
/// at the first call, which should follow `fill_standard_descriptors`; it
/// lives as long as the program.
Env& process_env();

}  // namespace kez
