// kez: a word-for-word translator between English and galactic.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cmdline.h"
#include "cli/stream.h"
#include "core/default_dictionary.h"
#include "core/dictionary.h"
#include "interactive/line_source.h"
#include "interactive/prompt.h"
#include "platform/env.h"
#include "platform/file_streambuf.h"
#include "texts/texts.h"

namespace {

/// A command-line run over `args`, or a session at the prompt when there
/// are none, each from the default dictionary, on `env` with the text
/// streams `streams`. Returns the exit status; `read_failed` tells whether a
/// session's input ended in a read error.
int run(const std::vector<std::string>& args, kez::Env& env,
        const kez::StandardStreams& streams, bool& read_failed) {
  // Both front ends begin with the default dictionary, and report its load:
  // kez.lng here, or the sample installed with kez where there is none.
  kez::Dictionary dict;
  const kez::DefaultLoad default_load =
      kez::load_default_dictionary(env.files, dict, env.program_path);

  if (!args.empty()) {
    kez::CommandLineRun run(env.files, env.cpus);
    return kez::cmdline(args, run, dict, default_load, streams);
  }
  // On a terminal, lines are read with editing, history and completion;
  // from anything else, byte for byte by the plain reader.
  kez::InteractiveSession session;
  session.errors = &streams.err;
  std::unique_ptr<kez::LineSource> editor;
  if (env.input_terminal && env.output_terminal)
    editor = kez::terminal_line_source(dict, session.settings, env.files);
  const int status =
      editor ? kez::interactive(session, dict, default_load, *editor, streams.out)
             : kez::interactive(session, dict, default_load, env.std_in, streams.out);
  read_failed = session.read_failed;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard input fails every read, a closed standard output every
  // write: each is reported as if its file had failed.
  const bool stdout_open = kez::fill_standard_descriptors();
  kez::Env& env = kez::process_env();
  kez::FileOutBuf outbuf(env.std_out);
  kez::FileOutBuf errbuf(env.std_err, 4096);
  std::ostream out(&outbuf);
  std::ostream err(&errbuf);
  const kez::StandardStreams streams{env.std_in, env.std_out, out, err};

  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  int status = 0;
  bool read_failed = false;  // a session's input ended in a read error
  // "--help" and "--version" as the first argument are answered alone.
  if (const std::optional<std::string> answer = kez::first_argument_answer(args)) {
    out << *answer;
  } else {
    status = run(args, env, streams, read_failed);
  }

  out.flush();
  if (read_failed) err << kez::standard_input_error_text() << std::flush;
  if (kez::lost_output(out) || !stdout_open) {
    err << kez::standard_output_error_text() << std::flush;
    status = 1;
  }
  return status;
}
