// kezcat: the English/galactic translator as a filter.

#include <string>
#include <vector>

#include "filter/filter.h"
#include "platform/env.h"

int main(int argc, char** argv) {
  // A closed standard input fails every read, a closed standard output
  // every write, and each says so.
  kez::fill_standard_descriptors();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return kez::run_filter(args, kez::process_env());
}
