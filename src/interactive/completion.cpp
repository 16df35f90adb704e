#include "interactive/completion.h"

#include <algorithm>

#include "core/ascii_case.h"
#include "core/langfile.h"
#include "core/separators.h"
#include "core/text_reach.h"
#include "interactive/prompt.h"

namespace kez {
namespace {

/// True when `text` begins with `prefix` under `letter_case`.
bool has_prefix(std::string_view text, std::string_view prefix, Case letter_case) {
  return starts_with(text, prefix, letter_case);
}

/// True when `text` has a separator in it.
bool has_separator(std::string_view text) {
  return std::any_of(text.begin(), text.end(), is_separator);
}

/// The completion of `typed` among `candidates` (each beginning with it):
/// the unique candidate's rest and `suffix`, or the rest that all of several
/// share, with the list of them.
Completion choose(std::string_view typed, std::vector<std::string> candidates,
                  std::string_view suffix, Case letter_case) {
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  Completion result;
  if (candidates.empty()) return result;
  const std::string& first = candidates.front();
  if (candidates.size() == 1) {
    result.insert = first.substr(typed.size());
    if (!result.insert.empty() || first.size() == typed.size()) result.insert += suffix;
    return result;
  }
  std::size_t common = first.size();
  for (const std::string& c : candidates) {
    std::size_t n = typed.size();
    while (n < common && n < c.size() &&
           fold_char(c[n], letter_case) == fold_char(first[n], letter_case))
      ++n;
    common = n;
  }
  result.insert = first.substr(typed.size(), common - typed.size());
  result.choices = std::move(candidates);
  return result;
}

/// True when `typed` may still become a command whose name Tab completes:
/// it begins as some such name does and holds no separator after that.
bool may_be_command_name(std::string_view typed, Case letter_case) {
  if (typed.empty() || has_separator(typed.substr(1))) return false;
  for (const PromptCommand& command : prompt_commands()) {
    if (command.completes == PromptCommand::Completes::kName &&
        has_prefix(command.name, typed.substr(0, 1), letter_case))
      return true;
  }
  return false;
}

Completion complete_command_name(std::string_view typed, Case letter_case) {
  std::vector<std::string> candidates;
  for (const PromptCommand& command : prompt_commands()) {
    if (command.completes == PromptCommand::Completes::kName &&
        has_prefix(command.name, typed, letter_case))
      candidates.emplace_back(command.name);
  }
  // A command is the whole line: nothing follows it.
  return choose(typed, std::move(candidates), "", letter_case);
}

/// The command whose argument is a file name that `typed` begins with, or null.
const PromptCommand* file_name_command(std::string_view typed) {
  for (const PromptCommand& command : prompt_commands()) {
    if (command.completes == PromptCommand::Completes::kFileName &&
        typed.starts_with(command.name))
      return &command;
  }
  return nullptr;
}

/// Completes a file name as the language file commands open it (the
/// directory it names is the one `language_path` gives), with its letter
/// case as it stands, since the file system does not fold it.
Completion complete_file_name(std::string_view name, FileSystem& files) {
  const std::size_t slash = name.rfind('/');
  const std::string_view dir =
      slash == std::string_view::npos ? "" : name.substr(0, slash + 1);
  const std::string_view base = name.substr(dir.size());
  std::vector<DirectoryEntry> entries;
  if (!files.list_directory(language_path(dir), entries).ok()) entries.clear();
  std::vector<std::string> candidates;
  for (const DirectoryEntry& entry : entries) {
    if (entry.name.starts_with('.') && !base.starts_with('.')) continue;
    if (!entry.name.starts_with(base)) continue;
    candidates.push_back(std::string(dir) + entry.name + (entry.directory ? "/" : ""));
  }
  // A file name ends the line: a space would become part of it. A directory
  // already ends in its "/".
  return choose(name, std::move(candidates), "", Case::respect);
}

Completion complete_word(std::string_view before, const Dictionary& dict,
                         Case letter_case) {
  std::size_t start = before.size();
  while (start > 0 && !is_separator(before[start - 1])) --start;
  const std::string_view word = before.substr(start);
  if (word.empty()) return {};
  std::vector<std::string> candidates;
  for (const Pair& pair : dict.pairs()) {
    for (std::string_view text : {pair.english, pair.galactic}) {
      if (has_prefix(text, word, letter_case) && stream_can_match(text)) {
        candidates.emplace_back(text);
      }
    }
  }
  return choose(word, std::move(candidates), " ", letter_case);
}

}  // namespace

Completion complete(std::string_view before, const Dictionary& dict, Case letter_case,
                    FileSystem& files) {
  if (may_be_command_name(before, letter_case))
    return complete_command_name(before, letter_case);
  if (const PromptCommand* command = file_name_command(before)) {
    return complete_file_name(before.substr(command->name.size()), files);
  }
  return complete_word(before, dict, letter_case);
}

}  // namespace kez
