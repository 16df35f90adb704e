// kezdict: language files checked, tidied, sorted, merged and counted.

#include <string>
#include <vector>

#include "dict_tool/dict_tool.h"
#include "platform/env.h"

int main(int argc, char** argv) {
  kez::fill_standard_descriptors();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return kez::run_dict_tool(args, kez::process_env());
}
