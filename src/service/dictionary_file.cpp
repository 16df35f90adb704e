/*
 * Loads the language file into a shared read-only dictionary, and edits it by locking, rereading,
 * inserting one line and replacing the whole file. An edit ends by calling read() with mutex_
 * still held, so read() must not take that mutex, which is not recursive. Failures, running out of
 * memory among them, come back as a message in FileOutcome.
 */
#include "service/dictionary_file.h"

#include <cerrno>
#include <new>

#include "core/langfile.h"
#include "core/text_mode.h"
#include "core/text_reach.h"
#include "platform/file_write.h"

namespace kez::service {

bool addable_text(std::string_view text) {
  // The length 2 is needed: without it the view would end at the NUL and only '\r' would be
  // searched for.
  return !text.empty() && language_file_can_hold(text) &&
         text.find_first_of(std::string_view("\r\0", 2)) == std::string_view::npos;
}

DictionaryFile::DictionaryFile(FileSystem& fs, std::string path, std::string name)
    : fs_(fs), path_(std::move(path)), name_(std::move(name)) {}

FileOutcome DictionaryFile::read() {
  Dictionary dict(Dictionary::kUnbounded);
  const FileReport report = load_language_file(fs_, dict, path_);
  if (!report.ok()) return {nullptr, reason(report.status.code())};
  if (report.text_without_pairs()) return {nullptr, std::string(kNoWordPairs)};
  try {
    return {ServedDictionary::make(std::move(dict), name_), {}};
  } catch (const std::bad_alloc&) {
    return {nullptr, reason(ENOMEM)};
  }
}

FileOutcome DictionaryFile::add(std::string_view english, std::string_view galactic) {
  if (!addable_text(english) || !addable_text(galactic))
    return {nullptr, "a text is empty or holds a double quote, a line break or a NUL",
            true};
  std::lock_guard<std::mutex> one_at_a_time(mutex_);
  // The lock on the file the name gives now: one replaced while the lock
  // was awaited is not it.
  std::unique_ptr<DirectoryLock> lock;
  // If the lock is won on file 7 but the name now leads to file 8, holding 7 would not keep out an
  // editor that locks 8. The lock is dropped and taken again until both ids agree.
  for (;;) {
    FileInfo locked, named;
    if (const Status s = fs_.lock_file(path_, lock, locked); !s.ok())
      return {nullptr, reason(s.code())};
    if (const Status s = fs_.identify(path_, named); !s.ok())
      return {nullptr, reason(s.code())};
    if (named.id == locked.id) break;
    lock.reset();
  }
  std::string bytes;
  try {
    if (const Status s = read_whole_file(fs_, path_, bytes); !s.ok())
      return {nullptr, reason(s.code())};
    // The pair goes after the text's last line, before a Ctrl-Z and what
    // follows it, with the line end the text's last line has.
    TextDecoder decoder;
    const std::size_t text_end = decoder.take(bytes).size();
    const std::string_view text(bytes.data(), text_end);
    std::string line;
    if (!text.empty() && !text.ends_with('\n')) line += '\n';
    put_pair_line(Pair{english, galactic},
                  [&](std::string_view piece) { line += piece; });
    // Here the text already ends in '\n', so `line` is just the pair line, and the '\r' goes
    // before its final '\n'. `text` is a view into `bytes` and must not be used after the insert
    // below.
    if (text.ends_with("\r\n")) line.insert(line.size() - 1, "\r");
    bytes.insert(text_end, line);
  } catch (const std::bad_alloc&) {
    return {nullptr, reason(ENOMEM)};
  }
  if (const Status s = replace_file(fs_, path_, [&](FileSink& sink) { sink.put(bytes); });
      !s.ok())
    return {nullptr, reason(s.code())};
  return read();
}

}  // namespace kez::service
