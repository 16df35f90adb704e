#include "interactive/completion.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "core/ascii_case.h"
#include "core/langfile.h"
#include "core/separators.h"

namespace kez {
namespace {

/// The commands of the prompt that Tab completes after a leading "*".
constexpr std::array<std::string_view, 3> kStarCommands = {"*case", "*lcars", "*quit"};

/// True when `text` begins with `prefix` under `letter_case`.
bool has_prefix(std::string_view text, std::string_view prefix, Case letter_case) {
  return starts_with(text, prefix, letter_case);
}

/// True when `text` has a separator in it, so no typed word can reach it.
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

Completion complete_star_command(std::string_view typed, Case letter_case) {
  std::vector<std::string> candidates;
  for (std::string_view command : kStarCommands) {
    if (has_prefix(command, typed, letter_case)) candidates.emplace_back(command);
  }
  // A command is the whole line: nothing follows it.
  return choose(typed, std::move(candidates), "", letter_case);
}

/// Completes a file name as the language file commands open it (the
/// directory it names is the one `language_path` gives), with its letter
/// case as it stands, since the file system does not fold it.
Completion complete_file_name(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view dir =
      slash == std::string_view::npos ? "" : name.substr(0, slash + 1);
  const std::string_view base = name.substr(dir.size());
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(fs::path(language_path(dir)), ec);
  std::vector<std::string> files;
  std::vector<std::string> candidates;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (entry.starts_with('.') && !base.starts_with('.')) continue;
    if (!entry.starts_with(base)) continue;
    std::error_code kind;
    if (it->is_directory(kind)) entry += '/';
    candidates.push_back(std::string(dir) + entry);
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
  for (const vocent& pair : dict.voc()) {
    for (std::string_view text : {pair.eng, pair.gal}) {
      if (has_prefix(text, word, letter_case) && !has_separator(text)) {
        candidates.emplace_back(text);
      }
    }
  }
  return choose(word, std::move(candidates), " ", letter_case);
}

}  // namespace

Completion complete(std::string_view before, const Dictionary& dict, Case letter_case) {
  if (before.starts_with('*') && !has_separator(before.substr(1))) {
    return complete_star_command(before, letter_case);
  }
  if (before.starts_with('<') || before.starts_with('>')) {
    return complete_file_name(before.substr(1));
  }
  return complete_word(before, dict, letter_case);
}

}  // namespace kez
