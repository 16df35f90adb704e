// kezd: the translator as a web service.
#include <string>
#include <vector>

#include "platform/env.h"
#include "server/server.h"

int main(int argc, char** argv) {
  kez::fill_standard_descriptors();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return kez::run_server(args, kez::process_env());
}
