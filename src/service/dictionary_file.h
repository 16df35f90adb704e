// The language file a service serves: read at the start and again when
// asked, and, where editing is allowed, added to without losing a pair that
// someone else wrote meanwhile. All of it through the `FileSystem` seam.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/status.h"
#include "service/served_dictionary.h"

namespace kez::service {

/// What a read or an edit of the file gave: the dictionary to serve from
/// now on, or why there is none (a message in the style of the
/// diagnostics: "Permission denied", "no word pairs").
struct FileOutcome {
  std::shared_ptr<const ServedDictionary> dict;
  std::string why_not;
  /// For a failed edit: true when the text given is at fault (400), false
  /// when the file is (500).
  bool bad_text = false;
};

class DictionaryFile {
 public:
  /// The language file `path` on `fs`, reported by `name`.
  DictionaryFile(FileSystem& fs, std::string path, std::string name);

  /// Reads the file: its dictionary, or why not (a file that holds text
  /// but no pair is no dictionary).
  FileOutcome read();

  /// Adds the pair (`english`, `galactic`) to the file and gives the
  /// dictionary of the file as it then is. Edits are made one at a time
  /// here, and under an exclusive lock on the file for every process that
  /// edits it this way (a file replaced while the lock was awaited is
  /// locked again by its name); under the lock the file is read again as
  /// it stands now, whoever changed it since, the pair line is added to its
  /// text after its last line and before a Ctrl-Z, and the whole is written
  /// by the atomic replace the front ends use (`replace_file`), so an edit
  /// of someone else's is never lost and a failed write leaves the file as
  /// it was.
  FileOutcome add(std::string_view english, std::string_view galactic);

  const std::string& name() const { return name_; }

 private:
  FileSystem& fs_;
  std::string path_, name_;
  std::mutex mutex_;  // one edit at a time in this process
};

/// True when a text may be added as one side of a pair: not empty, and
/// holding no double quote, line break or NUL.
bool addable_text(std::string_view text);

}  // namespace kez::service
