#include "interactive/line_source.h"

#ifdef KEZ_HAVE_LINE_EDITOR
#include "interactive/line_editor.h"
#endif

namespace kez {

bool PlainLineSource::read(std::ostream& out, std::string_view prompt, std::string& line,
                           bool& newline) {
  out << prompt << std::flush;
  return reader_.getline(line, &newline);
}

#ifdef KEZ_HAVE_LINE_EDITOR

std::unique_ptr<LineSource> terminal_line_source(const Dictionary& dict,
                                                 const Settings& settings) {
  return LineEditor::open(dict, settings);
}

#else

std::unique_ptr<LineSource> terminal_line_source(const Dictionary&, const Settings&) {
  return nullptr;
}

#endif

}  // namespace kez
