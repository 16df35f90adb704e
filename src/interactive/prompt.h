// Interactive mode: the "? " prompt loop, its session and its command table.
#pragma once

#include <iostream>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "core/default_dictionary.h"
#include "core/dictionary.h"
#include "core/langfile.h"
#include "core/scratch_lock.h"
#include "core/settings.h"
#include "interactive/line_source.h"
#include "platform/file_system.h"

namespace kez {

/// What an interactive session keeps from line to line.
struct InteractiveSession {
  /// A session at its start, reading and writing language files on `files`,
  /// which must outlive it.
  explicit InteractiveSession(FileSystem& files = posix_file_system()) : files(files) {}

  /// Where language files are read and written.
  FileSystem& files;
  /// Direction and letter case, as the commands so far have set them.
  Settings settings;
  /// The language file most recently named to a load, as it was typed; the
  /// panel shows it. A session begins with the name of the default
  /// dictionary read ("kez.lng", or the installed sample by its full name).
  std::string file_name{kDefaultFile};
  /// The file that "+" saves the whole table to after each addition: a name
  /// that begins with "/" as it stands, any other in the current directory.
  std::string scratch_file{kScratchFile};
  /// True while results are shown in the panel display ("*lcars").
  bool panel = false;
  /// True once the loop is to end before its next prompt.
  bool done = false;
  /// True once a command failed in a way the exit status reports.
  bool failed = false;
  /// True when a read error ended the input; the exit status reports it,
  /// and the front end says so on its error stream.
  bool read_failed = false;
  /// The claim on the scratch file's directory, taken at the first addition
  /// and held while the session lives.
  ScratchLock scratch_lock{files};
  /// Where the notes of the add command ("note - ...") and the system's
  /// reason for a failed write of a language file ("kez: NAME: reason") go,
  /// once the reply of the command is out.
  std::ostream* errors = &std::cerr;
  /// The notes and reasons a command has found, to be printed after its reply.
  std::string reasons;
};

/// One command of the prompt: the entry the loop dispatches by and Tab
/// completes from. The command summary (`usage_text`) and the panel's footer
/// (`kPanelCommands`) are texts of their own that name every command.
struct PromptCommand {
  /// How a typed line is taken for the command.
  enum class Match {
    kWholeLine,  ///< the line is the name, letters compared under the case setting
    kPrefix,     ///< the line begins with the name, byte for byte
  };
  /// What Tab completes for the command.
  enum class Completes {
    kNothing,   ///< nothing of its own
    kName,      ///< its name, on a line that holds no separator after its first byte
    kFileName,  ///< after its name, the rest of the line as a language file name
  };
  /// The line ("?", "*quit"), or its first byte ("+", "<"), that is the command.
  std::string_view name;
  /// How a line is taken for the command.
  Match match;
  /// What Tab completes for it.
  Completes completes;
  /// Acts on `line`, the whole typed line, for `session` over `dict`;
  /// returns everything it prints.
  std::string (*act)(InteractiveSession& session, Dictionary& dict,
                     std::string_view line);
};

/// The commands in the order they are tried on a line: the first that
/// applies decides, and a line that none applies to is translated.
std::span<const PromptCommand> prompt_commands();

/// Runs interactive mode for `session`, with `dict` holding the default
/// dictionary, loaded as `default_load` says: prints the report of that load,
/// naming the file read (which becomes the session's `file_name`), and the
/// introduction, then reads lines from `in` at the prompt
/// and acts on each until "*quit" or the end of input, and ends with the
/// closing banner. A read error ends the input too (see `read_failed`), and
/// so does a failed write to `out`: once `out` has failed, nothing more is
/// read. A line too long to hold in memory, or to answer, gets
/// "\twarning - line too long, dropped\n\n" and the prompt returns.
/// Everything is printed on `out`, which is flushed before every read, but
/// the notes of the add command and the reasons of failed writes, which
/// follow their replies on the session's `errors`. The add command notes
/// the words after the second that it ignored, as typed and joined by one
/// space ("note - glace vert ignored: a pair is two words\n"), and each text
/// of the new pair, for each column the current direction looks words up in,
/// whose translation under the direction and the case setting comes from an
/// earlier pair ("note - hello already has a partner: the earlier pair
/// wins\n"). Returns the exit status: 1 when a read or a command failed, a
/// line was dropped or memory ran out, else 0. All the references are used during
/// the call only; `session` keeps the state the session ended with.
int interactive(InteractiveSession& session, Dictionary& dict,
                const DefaultLoad& default_load, ReadFile& in, std::ostream& out);

/// Runs interactive mode as above, with the lines taken from `lines`.
int interactive(InteractiveSession& session, Dictionary& dict,
                const DefaultLoad& default_load, LineSource& lines, std::ostream& out);

}  // namespace kez
