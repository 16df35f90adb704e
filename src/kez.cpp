// kez: a word-for-word translator between English and galactic.

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/cmdline.h"
#include "cli/fd_streambuf.h"
#include "cli/stream.h"
#include "cli/texts.h"
#include "core/dictionary.h"
#include "core/langfile.h"
#include "interactive/line_source.h"
#include "interactive/prompt.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
  // A closed standard input fails every read, a closed standard output every
  // write: each is reported as if its file had failed.
  const bool stdout_open = kez::fill_standard_descriptors();
  kez::FdInBuf inbuf(0);
  kez::FdOutBuf outbuf(1);
  kez::FdOutBuf errbuf(2, false, 4096);
  std::istream in(&inbuf);
  std::ostream out(&outbuf);
  std::ostream err(&errbuf);

  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Both front ends begin with the default dictionary, and report its load.
  kez::Dictionary dict;
  const kez::FileReport default_load =
      kez::load_language_file(kez::posix_file_system(), dict, kez::kDefaultFile);

  int status = 0;
  bool read_failed = false;  // a session's input ended in a read error
  if (!args.empty()) {
    kez::CommandLineRun run;
    status = kez::cmdline(args, run, dict, default_load, in, out, err);
  } else {
    // On a terminal, lines are read with editing, history and completion;
    // from anything else, byte for byte by the plain reader.
    kez::InteractiveSession session;
    session.errors = &err;
    std::unique_ptr<kez::LineSource> editor;
    if (::isatty(0) && ::isatty(1))
      editor = kez::terminal_line_source(dict, session.settings);
    status = editor ? kez::interactive(session, dict, default_load, *editor, out)
                    : kez::interactive(session, dict, default_load, in, out);
    read_failed = session.read_failed;
  }

  out.flush();
  if (read_failed) err << kez::standard_input_error_text() << std::flush;
  if (kez::lost_output(out) || !stdout_open) {
    err << kez::standard_output_error_text() << std::flush;
    status = 1;
  }
  return status;
}
