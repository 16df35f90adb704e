/*
 * One table, kOptions, drives the command line: read_server_args looks options up in it and calls
 * the matching row's setter, while server_help_text and server_option_names walk the same rows.
 * The setters write straight into the ServerArgs being built and copy any text they keep, so the
 * result holds no views of the caller's arguments. Reading stops at the first error or at a
 * request for the help or the version. Files named by options are not opened here.
 */
#include "server/server_options.h"

#include <charconv>
#include <limits>

#include "version.h"

namespace kez {
namespace {

/// An option: its names, its value's name (empty: it takes none), its help,
/// and what it sets.
struct Option {
  std::string_view name;
  std::string_view value;
  std::string_view help;
  /// Sets the option from `value`; false, with `error` set, when the value
  /// is not one it takes.
  bool (*set)(ServerArgs& args, std::string_view value, std::string& error);
};

// Accepts plain decimal digits from `least` to `most`. For an unsigned type from_chars takes no
// sign and skips no space, and the test on `end` refuses trailing text, so "", "+5", " 5" and "5x"
// fail, as does a number too large for size_t. `out` is written only on success, so a default
// survives a bad value.
bool number(std::string_view text, std::size_t least, std::size_t most,
            std::size_t& out) {
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < least || n > most)
    return false;
  out = n;
  return true;
}

bool set_listen(ServerArgs& args, std::string_view value, std::string& error) {
  // The last colon splits address from port, so an IPv6 address keeps its own colons: "[::1]:80"
  // gives "[::1]" and "80", and the brackets then come off to leave "::1".
  const std::size_t colon = value.rfind(':');
  std::string_view host = value.substr(0, colon);
  const std::string_view port =
      colon == std::string_view::npos ? "" : value.substr(colon + 1);
  if (host.starts_with('[') && host.ends_with(']'))
    host = host.substr(1, host.size() - 2);
  std::size_t p = 0;
  // "localhost" fails for want of a colon, and "[]:80" because its host is empty once the brackets
  // are off. The options are set only after all the tests pass.
  if (colon == std::string_view::npos || host.empty() || !number(port, 0, 65535, p)) {
    error = "--listen takes ADDRESS:PORT, not '" + std::string(value) + "'";
    return false;
  }
  args.options.host = std::string(host);
  args.options.port = static_cast<int>(p);
  return true;
}

// Lambdas without captures convert to plain function pointers, which lets the table be constexpr.
// A row added here is at once parsed, shown in the help and listed by name; server_usage_text is a
// separate literal and has to be changed by hand.
constexpr Option kOptions[] = {
    {"-f", "DICT", "read the word pairs from the language file DICT",
     [](ServerArgs& a, std::string_view v, std::string&) {
       a.options.dictionary = std::string(v);
       return true;
     }},
    {"--listen", "ADDR:PORT",
     "listen on ADDR:PORT (default 127.0.0.1:5100; port 0: any\nfree one)", set_listen},
    {"--threads", "N", "translate N requests at once (default: one per CPU)",
     [](ServerArgs& a, std::string_view v, std::string& e) {
       // Zero is refused because ServerOptions uses it for one thread per CPU; leaving the option
       // out gives that.
       if (number(v, 1, kMostServerThreads, a.options.threads)) return true;
       e = "--threads takes a number from 1 to " + std::to_string(kMostServerThreads) +
           ", not '" + std::string(v) + "'";
       return false;
     }},
    {"--max-bytes", "N", "refuse request bodies of more than N bytes\n(default 1048576)",
     [](ServerArgs& a, std::string_view v, std::string& e) {
       if (number(v, 1, std::numeric_limits<std::size_t>::max() / 2, a.options.max_bytes))
         return true;
       e = "--max-bytes takes a number of bytes, not '" + std::string(v) + "'";
       return false;
     }},
    {"--cors", "ORIGIN", "let pages from ORIGIN (or * for any) call the service",
     [](ServerArgs& a, std::string_view v, std::string&) {
       a.options.cors_origin = std::string(v);
       return true;
     }},
    {"--allow-host", "NAME",
     "answer requests for the host NAME too (again for more;\n"
     "default: the address listened on and localhost)",
     [](ServerArgs& a, std::string_view v, std::string&) {
       // Repeats add up here; for the other options that take a value, the last one given wins.
       a.options.allowed_hosts.emplace_back(v);
       return true;
     }},
    {"--edit-token", "FILE",
     "allow adding pairs (POST /pairs) with the token in FILE,\n"
     "which only its owner may read",
     [](ServerArgs& a, std::string_view v, std::string&) {
       a.options.edit_token_file = std::string(v);
       return true;
     }},
    {"--quiet", "", "log no line per request",
     [](ServerArgs& a, std::string_view, std::string&) {
       a.options.quiet = true;
       return true;
     }},
    {"--help", "", "print this help and exit",
     [](ServerArgs& a, std::string_view, std::string&) {
       a.command = ServerCommand::help;
       return true;
     }},
    {"--version", "", "print the version and exit",
     [](ServerArgs& a, std::string_view, std::string&) {
       a.command = ServerCommand::version;
       return true;
     }},
};

}  // namespace

ServerArgs read_server_args(std::span<const std::string> args) {
  ServerArgs read;
  const auto fail = [&](std::string error) {
    read.command = ServerCommand::usage_error;
    read.error = std::move(error);
    return read;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // Tested only where an option could start: in `-f --` the "--" has already been taken as the
    // value of -f.
    if (arg == "--") {
      if (i + 1 < args.size())
        return fail("no operands are taken: '" + args[i + 1] + "'");
      break;
    }
    // Being optional, it tells "--quiet=", refused below for giving a value, from plain "--quiet",
    // and lets "--cors=" pass an empty one. Only the first '=' splits, so a value may hold more of
    // them.
    std::optional<std::string_view> inline_value;
    if (arg.starts_with("--") && arg.find('=') != std::string_view::npos) {
      inline_value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
    }
    const Option* option = nullptr;
    for (const Option& o : kOptions)
      if (o.name == arg) option = &o;
    if (!option) {
      if (!arg.starts_with('-')) return fail("no operands are taken: '" + args[i] + "'");
      return fail("unknown option '" + std::string(arg) + "'");
    }
    std::string_view value;
    if (!option->value.empty()) {
      if (inline_value) {
        value = *inline_value;
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return fail("option '" + std::string(arg) + "' needs a value");
      }
    } else if (inline_value) {
      return fail("option '" + std::string(arg) + "' takes no value");
    }
    std::string error;
    if (!option->set(read, value, error)) return fail(error);
    // Later arguments are not looked at, so `--help --bogus` asks for the help while `--bogus
    // --help` is a usage error.
    if (read.command == ServerCommand::help || read.command == ServerCommand::version)
      return read;
  }
  return read;
}

std::string server_help_text() {
  std::string text =
      "Usage: kezd [OPTION]...\n"
      "Serve translations between English and galactic over HTTP.\n\n";
  // Each option and its value, then its help in a column of its own, a
  // line of the help to a line.
  std::size_t column = 0;
  const auto shown = [](const Option& o) {
    return "  " + std::string(o.name) +
           (o.value.empty() ? "" : " " + std::string(o.value));
  };
  // The longest entry, "  --listen ADDR:PORT", has 20 characters, so the column is 22 and at least
  // two spaces stand before the help.
  for (const Option& o : kOptions) column = std::max(column, shown(o).size() + 2);
  for (const Option& o : kOptions) {
    std::string line = shown(o);
    std::string_view help = o.help;
    for (;;) {
      // Pads the option on the first pass; `line` is cleared below, so for a further line of help
      // this makes a margin of spaces alone.
      line.resize(column, ' ');
      const std::size_t lf = help.find('\n');
      text += line + std::string(help.substr(0, lf)) + "\n";
      if (lf == std::string_view::npos) break;
      help.remove_prefix(lf + 1);
      line.clear();
    }
  }
  text +=
      "\nThe page: GET /. Endpoints: POST /translate, POST /detect, GET /languages,\n"
      "GET /lookup, GET /suggest, GET /health, GET /metrics, and POST /pairs with\n"
      "--edit-token. SIGHUP reads the dictionary again; SIGTERM and SIGINT stop\n"
      "after the requests under way.\n";
  return text;
}

std::string_view server_usage_text() {
  return "Usage: kezd [-f DICT] [--listen ADDR:PORT] [--threads N] [--max-bytes N]\n"
         "            [--cors ORIGIN] [--allow-host NAME]... [--edit-token FILE] "
         "[--quiet]\n"
         "Try 'kezd --help' for more information.\n";
}

std::string server_version_text() {
  return "kezd (kez) " KEZ_VERSION "\n";
}

std::vector<std::string_view> server_option_names() {
  std::vector<std::string_view> names;
  // The views point at string literals, so they outlive the vector.
  for (const Option& o : kOptions) names.push_back(o.name);
  return names;
}

}  // namespace kez
