// kezd: the translator as a web service.
#include <malloc.h>

#include <string>
#include <vector>

#include "platform/env.h"
#include "server/server.h"

#if defined(__SANITIZE_THREAD__)
#define KEZD_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KEZD_THREAD_SANITIZER 1
#endif
#endif

#ifdef KEZD_THREAD_SANITIZER
// Under ThreadSanitizer: the system's HTTP library is built without it, so
// the sanitizer sees only the memory functions the library calls and none
// of its synchronisation; what it would report there says nothing of kezd's
// own code, which it checks in full.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libcpp-httplib.so\n";
}
#endif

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
