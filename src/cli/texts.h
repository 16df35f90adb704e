// The texts both front ends print: command summary, option help, banner.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "core/settings.h"

namespace kez {

/// The command summary of interactive mode, eleven lines.
std::string_view usage_text();
/// The option help block that "-h" prints after the command summary.
std::string_view option_help_text();
/// The closing banner: product, version, authors, release date, web page.
std::string commercial_text();
/// The report of the default dictionary's load, which both front ends print.
std::string default_dictionary_text(int count);
/// The warning that a load filled the table and left the rest of the file
/// `name` unread, one line: "warning - dictionary is full (...)".
std::string dictionary_full_text(std::string_view name);

/// Prints the command summary.
void usage(std::ostream& out);
/// Prints the closing banner unless the run is silent.
void docommercial(std::ostream& out, const Settings& settings);

}  // namespace kez
