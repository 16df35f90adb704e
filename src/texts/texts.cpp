/*
 * Builds messages as strings and prints nothing itself. The usage and option help are views of
 * static storage, valid for the whole run, while the other functions return fresh strings that the
 * caller owns. Warnings and errors all pass through report_text, which adds the severity word and
 * the closing newline, so the wording handed to it carries neither.
 */
#include "texts/texts.h"

#include "core/direction.h"
#include "core/langfile.h"
#include "version.h"

namespace kez {

std::string_view usage_text() {
  return "USAGE:\n"
         "  ? usage note\n"
         "  = current mode\n"
         "  <file read file for language\n"
         "  >file write file for language\n"
         "  +worda wordb - add worda/wordb pair\n"
         "  ! switch mode\n"
         "  *case - toggle case sensitive\n"
         "  *quit - exit\n"
         "  *lcars - toggles verbose LCARS style output\n"
         "\n";
}

std::string_view option_help_text() {
  // Built on the first call and kept, since the returned view points into this string; a plain
  // local would leave the view dangling.
  static const std::string text = [] {
    // The directions' options, as "-[e|g|a]".
    std::string directions = "-[";
    for (const Direction& d : kDirections) {
      // The first element is told by its address, so the loop must bind by reference: a copy would
      // never match, and a '|' would follow the '['.
      if (&d != &kDirections.front()) directions += '|';
      // Drops the option's leading dash, already in the prefix: "-e", "-g" and "-a" give
      // "-[e|g|a]".
      directions += d.option.substr(1);
    }
    directions += ']';
    std::string t =
        "command line options:\n"
        "\n"
        "  kez  (-f langfile ) (-o outputfile) (-i inputfile) (" +
        directions +
        ") text\n"
        "\n"
        "  -f langfile  switch to langfile \n"
        "  -o filename  prints output to filename (- for stdout) (must come before -i)\n"
        "  -i filename  reads input from filename (- for stdin)\n"
        "  -c           no case sensitivity mode\n"
        "  +c           case sensitivity mode\n";
    // Nothing is put between the entries, so each option_help has to end its own line.
    for (const Direction& d : kDirections) t += d.option_help;
    t += "  -q           quiet (not verbose)\n"
         "\n"
         "    text translated according to mode and language file.\n"
         "\n"
         "\n";
    return t;
  }();
  return text;
}

std::string command_help_text() {
  std::string text(usage_text());
  text += option_help_text();
  return text;
}

std::string version_text() {
  return "kez " KEZ_VERSION "\n";
}

std::string banner_text() {
  std::string text = "\nkez " KEZ_VERSION " - english/galactic word translator\n";
  text += "  by the kez authors, released " KEZ_RELEASE_DATE "\n";
  text += "  " KEZ_HOMEPAGE "\n";
  return text;
}

std::string default_dictionary_text(int count, std::string_view name) {
  std::string text = "reading default dictionary, ";
  text.append(name).append("\n");
  // The noun does not change with the count: 1 gives "1 words read".
  text.append(std::to_string(count)).append(" words read\n");
  return text;
}

std::string dictionary_full_text(std::string_view name) {
  std::string what = "dictionary is full (";
  what.append(std::to_string(Dictionary::kMaxPairs)).append(" words): the rest of ");
  what.append(name).append(" was not read");
  return report_text(Severity::kWarning, what);
}

std::string default_load_text(const DefaultLoad& loaded) {
  std::string text = default_dictionary_text(loaded.report.count, loaded.name);
  // The warning follows the count, so a cut-short load still reports how many words it read.
  if (loaded.report.truncated) text += dictionary_full_text(loaded.name);
  return text;
}

bool default_load_failed(const FileReport& loaded) {
  return loaded.out_of_memory() || loaded.truncated;
}

std::string report_text(Severity severity, std::string_view what) {
  std::string text;
  // There is no default case: a value outside the four would leave the word empty and the line
  // starting with " - ".
  switch (severity) {
    case Severity::kError:
      text = "error";
      break;
    case Severity::kWarning:
      text = "warning";
      break;
    case Severity::kOops:
      text = "oops";
      break;
    case Severity::kNote:
      text = "note";
      break;
  }
  text.append(" - ").append(what).append("\n");
  return text;
}

namespace {

/// The error report that the end `end` ("INPUT", "OUTPUT") named `name`
/// could not be used: "error - <end>: <name> <problem>\n".
std::string end_error_text(std::string_view end, std::string_view name,
                           std::string_view problem) {
  // "OUTPUT", "standard output" and "not written" become "OUTPUT: standard output not written", to
  // which report_text adds "error - " and the newline.
  std::string what(end);
  what.append(": ").append(name).append(" ").append(problem);
  return report_text(Severity::kError, what);
}

}  // namespace

std::string output_error_text(std::string_view name, std::string_view problem) {
  return end_error_text("OUTPUT", name, problem);
}

std::string input_error_text(std::string_view name, std::string_view problem) {
  return end_error_text("INPUT", name, problem);
}

std::string standard_input_error_text() {
  return input_error_text("standard input", "not read");
}

std::string standard_output_error_text() {
  return output_error_text("standard output", "not written");
}

}  // namespace kez
