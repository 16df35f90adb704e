// Tab completion at the prompt: star commands, file names, dictionary words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/dictionary.h"
#include "platform/file_system.h"

namespace kez {

/// What Tab does with the text before the cursor.
struct Completion {
  /// Text to insert at the cursor; empty when nothing can be added.
  std::string insert;
  /// Every candidate, sorted, when more than one fits; empty otherwise.
  std::vector<std::string> choices;
};

/// The completion of `before`, the text of the line before the cursor, by
/// the commands of `prompt_commands`. A line that begins as a command whose
/// name completes (the star commands) and holds no separator after its first
/// byte completes to such a name; after the name of a command that takes a
/// file name ("<", ">") the rest of the line is a file name, completed among the files
/// that the language file commands would open (see `language_path`: from the root for a
/// name that begins with
/// "/", in the current directory for any other), and a directory gets a
/// "/"; anywhere else the word before the cursor completes to a text of
/// either column of `dict` that has no separator in it, followed by a space
/// when it is the only one. Letters A to Z fold under `Case::fold`, in
/// commands and words but not in file names. An empty word completes to
/// nothing. File names are those that `files` lists.
Completion complete(std::string_view before, const Dictionary& dict, Case letter_case,
                    FileSystem& files);

}  // namespace kez
