/*
 * Reads prompted lines from a plain stream, outliving one too long for memory, and settles at
 * build time whether a terminal gets the line editor or null.
 */
#include "interactive/line_source.h"

#include <new>

#ifdef KEZ_HAVE_LINE_EDITOR
#include "interactive/line_editor.h"
#endif

namespace kez {

bool PlainLineSource::read(std::ostream& out, std::string_view prompt, std::string& line,
                           bool& newline) {
  out << prompt << std::flush;
  dropped_ = false;
  try {
    return reader_.getline(line, &newline);
  } catch (const std::bad_alloc&) {
    // Swapping frees the buffer, where clear() would keep its capacity.
    std::string().swap(line);  // give back what the part held
    dropped_ = true;
    newline = reader_.skip_line();
    // False would mean end of input; the prompt loop checks `dropped` before using the empty line.
    return true;
  }
}

#ifdef KEZ_HAVE_LINE_EDITOR

std::unique_ptr<LineSource> terminal_line_source(const Dictionary& dict,
                                                 const Settings& settings,
                                                 FileSystem& files) {
  return LineEditor::open(dict, settings, files);
}

#else

std::unique_ptr<LineSource> terminal_line_source(const Dictionary&, const Settings&,
                                                 FileSystem&) {
  // The same null a failed `open` gives, so one check serves both builds.
  return nullptr;
}

#endif

}  // namespace kez
