// kezcat: the English/galactic translator as a filter.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "filter/filter.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
  // A closed standard input fails every read, a closed standard output
  // every write, and each says so.
  kez::fill_standard_descriptors();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto std_in = kez::standard_input_file();
  const auto std_out = kez::standard_output_file();
  kez::FilterEnv env{kez::posix_file_system(),    *std_in,         *std_out, std::cerr,
                     kez::running_program_path(), ::isatty(0) == 1};
  return kez::run_filter(args, env);
}
