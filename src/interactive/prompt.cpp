#include "interactive/prompt.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ascii_case.h"
#include "core/direction.h"
#include "core/lookup.h"
#include "core/translate.h"
#include "interactive/panel.h"
#include "texts/texts.h"

namespace kez {
namespace {

/// The hints printed after the default dictionary's report.
constexpr std::array<std::string_view, 3> kHints = {
    "   commandline input \"kez -e word word2 word3\"\n\ttranslates FROM english\n\n",
    "   commandline input \"kez -g word word2 word3\"\n\ttranslates FROM galactic\n\n",
    "   commandline input \"kez -f vulcan.lng word ..\"\n"
    "\treads vulcan file and translate FROM english\n\n",
};

/// Lines of this size or more are not kept allocated between prompts.
constexpr std::size_t kKeptLineCapacity = 1 << 20;

/// The panel of `s` with `upper` and `lower` in its text areas.
std::string panel(const InteractiveSession& s, std::string_view upper,
                  std::string_view lower) {
  return panel_text(upper, lower, s.file_name, s.settings.mode, s.settings.letter_case);
}

/// A report as the prompt prints it: indented, with a blank line after it.
std::string indented(const std::string& report) {
  return "\t" + report + "\n";
}

/// The directory that holds the file `name` names (see `language_path`).
std::string directory_of(std::string_view name) {
  const std::string path = language_path(name);
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

/// Notes "kez: NAME: reason" for the failed write of `name` with the error
/// number `error`, to follow the reply.
void note_reason(InteractiveSession& s, std::string_view name, int error) {
  s.reasons.append("kez: ").append(name).append(": ");
  s.reasons.append(std::strerror(error)).append("\n");
}

std::string help(InteractiveSession&, Dictionary&, std::string_view) {
  return std::string(usage_text());
}

/// Notes, to follow the reply, each text of the last pair of `dict` that
/// the current direction looks up by (its text in each column searched)
/// whose translation comes from an earlier pair: with it the new pair never
/// wins. A text the same as one already noted is not noted again.
void note_shadowed(InteractiveSession& s, const Dictionary& dict) {
  const int added = dict.size() - 1;
  const Pair& pair = dict.pairs().back();
  std::string_view noted;
  bool any = false;
  for (Column column : direction(s.settings.mode).searched) {
    const std::string_view text = text_in(pair, column);
    if (any && same_text(text, noted, s.settings.letter_case)) continue;
    const std::optional<TranslationSource> source =
        translation_source(dict.slots(text, s.settings.letter_case), s.settings.mode);
    if (source && source->slot == added) continue;
    s.reasons +=
        report_text(Severity::kNote,
                    std::string(text) + " already has a partner: the earlier pair wins");
    noted = text;
    any = true;
  }
}

/// "+worda wordb": appends the pair and saves the whole table to the scratch
/// file. A full table takes nothing and leaves the scratch file alone. Words
/// after the second, and a pair that an earlier one wins over, are noted.
std::string add_pair(InteractiveSession& s, Dictionary& dict, std::string_view line) {
  if (line.size() < 2) return {};
  std::vector<std::string_view> words;
  std::string ignored;  // the words after the second, joined by one space
  for_each_word(line, [&](std::string_view word) {
    if (words.size() < 2) {
      words.push_back(word);
    } else {
      if (!ignored.empty()) ignored += ' ';
      ignored += word;
    }
  });
  if (words.size() < 2) {
    return "\n" + indented(report_text(Severity::kOops, "+ requires a worda/wordb pair"));
  }
  if (!dict.append(words[0], words[1])) {
    return "\n" + indented(report_text(
                      Severity::kOops,
                      "dictionary is full (" + std::to_string(dict.size()) + " words)"));
  }
  if (!ignored.empty())
    s.reasons += report_text(Severity::kNote, ignored + " ignored: a pair is two words");
  note_shadowed(s, dict);
  // Another running session in the scratch file's directory keeps that
  // file, and without the claim it is not written at all.
  const Status claimed = s.scratch_lock.acquire(directory_of(s.scratch_file));
  const Status saved_status =
      claimed.ok() ? write_language_file(s.files, dict, s.scratch_file).status : claimed;
  const bool saved = saved_status.ok();
  if (!saved) s.failed = true;
  // Another session's claim is no failure of the system, and has no reason.
  if (!saved && saved_status.code() != EWOULDBLOCK)
    note_reason(s, s.scratch_file, saved_status.code());
  std::string text = "\nadded ";
  text.append(words[0]).append("/").append(words[1]);
  text.append(" - dictionary now has ").append(std::to_string(dict.size()));
  text.append(" words\n\n");
  if (!saved) {
    text += indented(report_text(Severity::kWarning, s.scratch_file + " not written"));
  }
  return text;
}

std::string show_mode(InteractiveSession& s, Dictionary&, std::string_view) {
  return std::string(direction(s.settings.mode).shown);
}

std::string quit(InteractiveSession& s, Dictionary&, std::string_view) {
  s.done = true;
  return {};
}

std::string toggle_panel(InteractiveSession& s, Dictionary&, std::string_view) {
  s.panel = !s.panel;
  return s.panel ? panel(s, "", "") : std::string();
}

std::string toggle_case(InteractiveSession& s, Dictionary&, std::string_view) {
  s.settings.letter_case = toggled(s.settings.letter_case);
  std::string text = s.panel ? panel(s, "", "") : std::string();
  text += s.settings.letter_case == Case::respect ? " [case sensitive now ] \n"
                                                  : " [not case sensitive now ] \n";
  return text;
}

/// The report of a load or a write: "\n\t<verb> \"<name>\" for language."
/// and " <count> words <done>\n\n".
std::string file_report(std::string_view verb, std::string_view name, int count,
                        std::string_view done) {
  std::string text = "\n\t";
  text.append(verb).append(" \"").append(name).append("\" for language. ");
  text.append(std::to_string(count)).append(" words ").append(done).append("\n\n");
  return text;
}

/// "<name": the name is the rest of the line, leading spaces and all. It
/// becomes the session's file name whatever the load gives.
std::string load(InteractiveSession& s, Dictionary& dict, std::string_view line) {
  std::string_view name = line.substr(1);
  FileReport loaded;
  try {
    s.file_name = name;
    loaded = load_language_file(s.files, dict, name);
  } catch (const std::bad_alloc&) {
    // No memory for the name: the load fails as one that ran out of memory.
    dict.clear();
    loaded = {.status = Status::error(ENOMEM)};
  }
  std::string text = file_report("READING", name, loaded.count, "read");
  if (loaded.out_of_memory()) s.failed = true;
  if (loaded.truncated) {
    text += indented(dictionary_full_text(name));
    s.failed = true;
  }
  return text;
}

/// ">name": the name is the rest of the line, leading spaces and all.
std::string write(InteractiveSession& s, Dictionary& dict, std::string_view line) {
  std::string_view name = line.substr(1);
  const FileReport written = write_language_file(s.files, dict, name);
  if (!written.ok()) {
    s.failed = true;
    note_reason(s, name, written.status.code());
  }
  return file_report("Writing", name, written.count, "written");
}

/// Steps the mode along its cycle (`Direction::next`).
std::string switch_mode(InteractiveSession& s, Dictionary&, std::string_view) {
  s.settings.mode = direction(s.settings.mode).next;
  return std::string(direction(s.settings.mode).switched_to);
}

/// Any line that is no command: its translation, plain or in the panel.
std::string translate(InteractiveSession& s, const Dictionary& dict,
                      std::string_view line) {
  if (s.panel) {
    std::string translation;
    append_translation(translation, line, dict, s.settings.mode, s.settings.letter_case);
    return panel(s, line, translation);
  }
  // Built in place: a long line is held once, and its translation once.
  std::string text = "\t>> ";
  append_translation(text, line, dict, s.settings.mode, s.settings.letter_case);
  text += '\n';
  return text;
}

using Match = PromptCommand::Match;
using Completes = PromptCommand::Completes;

/// The commands in the order they are tried; the first that applies decides.
constexpr std::array<PromptCommand, 9> kCommands = {{
    {"?", Match::kWholeLine, Completes::kNothing, help},
    {"+", Match::kPrefix, Completes::kNothing, add_pair},
    {"=", Match::kWholeLine, Completes::kNothing, show_mode},
    {"*quit", Match::kWholeLine, Completes::kName, quit},
    {"*lcars", Match::kWholeLine, Completes::kName, toggle_panel},
    {"*case", Match::kWholeLine, Completes::kName, toggle_case},
    {"<", Match::kPrefix, Completes::kFileName, load},
    {">", Match::kPrefix, Completes::kFileName, write},
    {"!", Match::kWholeLine, Completes::kNothing, switch_mode},
}};

bool applies(const PromptCommand& command, std::string_view line, Case letter_case) {
  if (command.match == Match::kPrefix) return line.starts_with(command.name);
  return same_text(line, command.name, letter_case);
}

/// Acts on one typed line; returns everything it prints.
std::string respond(InteractiveSession& s, Dictionary& dict, std::string_view line) {
  for (const PromptCommand& command : kCommands) {
    if (applies(command, line, s.settings.letter_case)) return command.act(s, dict, line);
  }
  return translate(s, dict, line);
}

}  // namespace

std::span<const PromptCommand> prompt_commands() {
  return kCommands;
}

int interactive(InteractiveSession& session, Dictionary& dict,
                const DefaultLoad& default_load, ReadFile& in, std::ostream& out) {
  PlainLineSource lines(in);
  return interactive(session, dict, default_load, lines, out);
}

int interactive(InteractiveSession& session, Dictionary& dict,
                const DefaultLoad& default_load, LineSource& lines, std::ostream& out) {
  session.file_name = default_load.name;
  out << default_load_text(default_load);
  if (default_load_failed(default_load.report)) session.failed = true;
  for (std::string_view hint : kHints) out << hint;
  out << usage_text();

  // Made before it is needed: when it is, memory has run out.
  const std::string dropped =
      indented(report_text(Severity::kWarning, "line too long, dropped"));
  std::string line;
  // The session ends at the end of the input, and also when the output
  // takes nothing more: nobody can see the answers, so no more is read.
  while (!session.done && out.flush()) {
    bool newline = false;
    try {
      if (!lines.read(out, "\n? ", line, newline)) {
        session.done = true;
        break;
      }
      // A line that memory cannot hold, or cannot answer, is dropped with a
      // warning, and the prompt returns.
      if (lines.dropped()) {
        session.failed = true;
        out << dropped;
      } else {
        out << respond(session, dict, line);
      }
      if (!session.reasons.empty()) {
        out.flush();
        *session.errors << session.reasons << std::flush;
        session.reasons.clear();
      }
    } catch (const std::bad_alloc&) {
      session.failed = true;
      out << dropped;
    }
    if (line.capacity() >= kKeptLineCapacity) std::string().swap(line);
    // A last line without its line feed is the end of the input all the same.
    if (!newline) session.done = true;
  }

  out << banner_text();
  session.read_failed = lines.error();
  return session.read_failed || session.failed ? 1 : 0;
}

}  // namespace kez
