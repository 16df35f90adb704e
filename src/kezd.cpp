// kezd: the translator as a web service.
#include <malloc.h>

#include <string>
#include <vector>

#include "platform/env.h"
#include "server/server.h"

int main(int argc, char** argv) {
  // Requests of a megabyte come and go: their memory is kept for the next
  // rather than given back and faulted in again each time, in a few pools
  // shared by the connections' threads, so that what is kept stays bounded.
  mallopt(M_ARENA_MAX, 8);
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  kez::fill_standard_descriptors();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return kez::run_server(args, kez::process_env());
}
