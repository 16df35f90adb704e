// kez: a word-for-word translator between English and galactic.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cmdline.h"
#include "cli/fd_streambuf.h"
#include "core/dictionary.h"
#include "core/settings.h"

int main(int argc, char** argv) {
  kez::FdInBuf inbuf(0);
  kez::FdOutBuf outbuf(1);
  std::istream in(&inbuf);
  std::ostream out(&outbuf);

  kez::Settings settings;
  kez::Dictionary dict;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);

  int status = kez::cmdline(args, settings, dict, in, out);

  out.flush();
  if (!out) {
    std::fputs("error - OUTPUT: standard output not written\n", stderr);
    status = 1;
  }
  return status;
}
