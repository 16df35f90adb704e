#include "interactive/prompt.h"

#include <array>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/texts.h"
#include "core/langfile.h"
#include "core/lookup.h"
#include "core/scratch_lock.h"
#include "core/translate.h"
#include "interactive/panel.h"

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

/// What one typed line acts upon. Each command returns the text it prints.
struct Session {
  Settings& settings;
  Dictionary& dict;
  /// The claim on the scratch file, taken at the first addition.
  ScratchLock scratch_lock{};
  /// True once a command failed in a way the exit status reports.
  bool failed = false;

  /// The panel with both text areas empty.
  std::string empty_panel() const { return panel("", ""); }
  /// The panel with `upper` and `lower` in its text areas.
  std::string panel(std::string_view upper, std::string_view lower) const {
    return lcars_text(upper, lower, dict.curfile(), settings.mode, settings.letter_case);
  }
};

std::string help(Session&, std::string_view) {
  return std::string(usage_text());
}

/// "+worda wordb": appends the pair and saves the whole table to the scratch
/// file. A full table takes nothing and leaves the scratch file alone.
std::string add_pair(Session& s, std::string_view line) {
  if (line.size() < 2) return {};
  std::vector<std::string_view> words;
  for_each_word(line, [&](std::string_view word) {
    if (words.size() < 2) words.push_back(word);
  });
  if (words.size() < 2) return "\n\toops - + requires a worda/wordb pair\n\n";
  if (!s.dict.append(words[0], words[1])) {
    return "\n\toops - dictionary is full (" + std::to_string(s.dict.wcount()) +
           " words)\n\n";
  }
  // Another running session in this directory keeps the scratch file.
  const bool saved = s.scratch_lock.acquire() && write_dict(s.dict, kTempFile).ok;
  if (!saved) s.failed = true;
  std::string text = "\nadded ";
  text.append(words[0]).append("/").append(words[1]);
  text.append(" - dictionary now has ").append(std::to_string(s.dict.wcount()));
  text.append(" words\n\n");
  if (!saved) text.append("\twarning - ").append(kTempFile).append(" not written\n\n");
  return text;
}

std::string show_mode(Session& s, std::string_view) {
  return std::string(direction(s.settings.mode).shown);
}

std::string quit(Session& s, std::string_view) {
  s.settings.done = 1;
  return {};
}

std::string toggle_panel(Session& s, std::string_view) {
  if (s.settings.VERBOSE) {
    s.settings.VERBOSE = 0;
    return {};
  }
  s.settings.VERBOSE = 1;
  return s.empty_panel();
}

std::string toggle_case(Session& s, std::string_view) {
  s.settings.letter_case = toggled(s.settings.letter_case);
  std::string text = s.settings.VERBOSE ? s.empty_panel() : std::string();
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

/// "<name": the name is the rest of the line, leading spaces and all.
std::string load(Session& s, std::string_view line) {
  std::string_view name = line.substr(1);
  const FileCount loaded = read_dict(s.dict, name);
  std::string text = file_report("READING", name, loaded.count, "read");
  if (loaded.out_of_memory) s.failed = true;
  if (loaded.truncated) {
    text.append("\t").append(dictionary_full_text(name)).append("\n");
    s.failed = true;
  }
  return text;
}

/// ">name": the name is the rest of the line, leading spaces and all.
std::string write(Session& s, std::string_view line) {
  std::string_view name = line.substr(1);
  const FileCount written = write_dict(s.dict, name);
  if (!written.ok) s.failed = true;
  return file_report("Writing", name, written.count, "written");
}

/// Steps the mode along its cycle (`Direction::next`).
std::string switch_mode(Session& s, std::string_view) {
  s.settings.mode = direction(s.settings.mode).next;
  return std::string(direction(s.settings.mode).switched_to);
}

/// Any line that is no command: its translation, plain or in the panel.
std::string translate(Session& s, std::string_view line) {
  if (s.settings.VERBOSE) {
    std::string translation;
    append_translation(translation, line, s.dict, s.settings.mode,
                       s.settings.letter_case);
    return s.panel(line, translation);
  }
  // Built in place: a long line is held once, and its translation once.
  std::string text = "\t>> ";
  append_translation(text, line, s.dict, s.settings.mode, s.settings.letter_case);
  text += '\n';
  return text;
}

/// A command: recognised by the whole line, or by its first character.
struct Command {
  enum Test { kEquals, kBeginsWith };
  Test test;
  std::string_view name;
  std::string (*act)(Session&, std::string_view line);
};

/// The commands in the order they are tried; the first that applies decides.
constexpr std::array<Command, 9> kCommands = {{
    {Command::kEquals, "?", help},
    {Command::kBeginsWith, "+", add_pair},
    {Command::kEquals, "=", show_mode},
    {Command::kEquals, "*quit", quit},
    {Command::kEquals, "*lcars", toggle_panel},
    {Command::kEquals, "*case", toggle_case},
    {Command::kBeginsWith, "<", load},
    {Command::kBeginsWith, ">", write},
    {Command::kEquals, "!", switch_mode},
}};

bool applies(const Command& command, std::string_view line, Case letter_case) {
  if (command.test == Command::kBeginsWith) return line.starts_with(command.name);
  return same_text(line, command.name, letter_case);
}

/// Acts on one typed line; returns everything it prints.
std::string respond(Session& s, std::string_view line) {
  for (const Command& command : kCommands) {
    if (applies(command, line, s.settings.letter_case)) return command.act(s, line);
  }
  return translate(s, line);
}

}  // namespace

int interactive(Settings& settings, Dictionary& dict, std::istream& in,
                std::ostream& out) {
  PlainLineSource lines(in.rdbuf());
  return interactive(settings, dict, lines, out);
}

int interactive(Settings& settings, Dictionary& dict, LineSource& lines,
                std::ostream& out) {
  Session session{settings, dict};
  const FileCount loaded = read_dict(dict, kDefaultFile);
  out << default_dictionary_text(loaded.count);
  if (loaded.out_of_memory) session.failed = true;
  if (loaded.truncated) {
    out << dictionary_full_text(kDefaultFile);
    session.failed = true;
  }
  for (std::string_view hint : kHints) out << hint;
  usage(out);

  std::string line;
  // The session ends at the end of the input, and also when the output
  // takes nothing more: nobody can see the answers.
  while (!settings.done && out) {
    bool newline = false;
    try {
      if (!lines.read(out, "\n? ", line, newline)) {
        settings.done = 1;
        break;
      }
      // A line that memory cannot hold, or cannot answer, is dropped and
      // the prompt returns.
      if (lines.dropped()) {
        session.failed = true;
      } else {
        out << respond(session, line);
      }
    } catch (const std::bad_alloc&) {
      session.failed = true;
    }
    if (line.capacity() >= kKeptLineCapacity) std::string().swap(line);
    // A last line without its line feed is the end of the input all the same.
    if (!newline) settings.done = 1;
  }

  docommercial(out, settings);
  return lines.error() || session.failed ? 1 : 0;
}

}  // namespace kez
