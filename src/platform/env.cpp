/*
 * Builds the process's single `Env` on the first call and returns that same object on later ones.
 */
#include "platform/env.h"

#include <unistd.h>

#include <memory>

#include "platform/cpus.h"

namespace kez {

Env& process_env() {
  static const std::unique_ptr<ReadFile> std_in = standard_input_file();
  static const std::unique_ptr<WriteFile> std_out = standard_output_file();
  static const std::unique_ptr<WriteFile> std_err = standard_error_file();
  // Declared after the three streams because it refers to them: statics are destroyed in reverse
  // order.
  static Env env{posix_file_system(),
                 *std_in,
                 *std_out,
                 *std_err,
                 usable_cpu_count(),
                 running_program_path(),
                 ::isatty(STDIN_FILENO) == 1,
                 ::isatty(STDOUT_FILENO) == 1};
  return env;
}

}  // namespace kez
