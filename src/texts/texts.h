// The texts both front ends print: command summary, option help, banner,
// load reports, and the wording of their error reports.
#pragma once

#include <string>
#include <string_view>

#include "core/default_dictionary.h"
#include "core/langfile.h"

namespace kez {

/// The command summary of interactive mode, eleven lines, in an order of its
/// own; it names every command of `prompt_commands` (a test holds it so).
std::string_view usage_text();
/// The option help block that "-h" prints after the command summary.
std::string_view option_help_text();
/// What "-h" and "--help" print: the command summary, then the option help.
std::string command_help_text();
/// What "--version" prints: "kez VERSION\n".
std::string version_text();
/// The closing banner: product, version, authors, release date, web page.
std::string banner_text();

/// The report of the default dictionary's load, which both front ends print:
/// "reading default dictionary, NAME\n" and "COUNT words read\n", with the
/// name of the file read.
std::string default_dictionary_text(int count, std::string_view name = kDefaultFile);
/// The warning that a load filled the table and left the rest of the file
/// `name` unread, one line: "warning - dictionary is full (...)".
std::string dictionary_full_text(std::string_view name);
/// What a front end prints first about the load `loaded` of the default
/// dictionary: its `default_dictionary_text`, and the `dictionary_full_text`
/// when the load was cut short, both naming the file read.
std::string default_load_text(const DefaultLoad& loaded);
/// True when the load `loaded` of the default dictionary makes the run fail:
/// memory ran out, or the table filled before the file ended. A missing
/// default dictionary is no failure.
bool default_load_failed(const FileReport& loaded);

/// How grave a report of a front end is: the word it begins with.
enum class Severity {
  kError,    ///< "error": a request could not be carried out
  kWarning,  ///< "warning": done, but not wholly
  kOops,     ///< "oops": a prompt command typed the wrong way
  kNote,     ///< "note": done as asked, with something the user may not expect
};

/// The one wording of the front ends' reports: "<severity> - <what>\n".
/// The prompt indents those on standard output with a tab and leaves a blank
/// line after them; on standard error they stand as they are, one a line.
std::string report_text(Severity severity, std::string_view what);
/// The report that the output `name` could not be used:
/// "error - OUTPUT: <name> <problem>\n".
std::string output_error_text(std::string_view name, std::string_view problem);
/// The report that the input `name` could not be used:
/// "error - INPUT: <name> <problem>\n".
std::string input_error_text(std::string_view name, std::string_view problem);
/// The reports that standard input could not be read and that standard
/// output could not be written, which go to standard error:
/// "error - INPUT: standard input not read\n" and
/// "error - OUTPUT: standard output not written\n".
std::string standard_input_error_text();
std::string standard_output_error_text();

}  // namespace kez
