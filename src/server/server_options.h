// The command line of kezd: its options in one table, read as getopt_long
// reads them (`--opt V` or `--opt=V`, `--` ends them), and the help that the
// table gives.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kez {

/// The port kezd listens on when none is given.
inline constexpr int kDefaultPort = 5100;
/// The most worker threads --threads may ask for.
inline constexpr std::size_t kMostServerThreads = 1024;

/// What a kezd run is asked to do.
struct ServerOptions {
  /// The language file of -f, as given; none: the default search.
  std::optional<std::string> dictionary;
  /// The address and port to listen on; port 0 takes a free one.
  std::string host = "127.0.0.1";
  int port = kDefaultPort;
  /// Translations at once; 0: one for each CPU.
  std::size_t threads = 0;
  std::size_t max_bytes = 1 << 20;
  std::string cors_origin;
  std::vector<std::string> allowed_hosts;
  /// The file of the token that allows adding pairs; none: no editing.
  std::optional<std::string> edit_token_file;
  bool quiet = false;
};

enum class ServerCommand { serve, help, version, usage_error };

struct ServerArgs {
  ServerCommand command = ServerCommand::serve;
  ServerOptions options;
  /// For a usage error, what is wrong, as one line.
  std::string error;
};

/// Reads the arguments after the program's name.
ServerArgs read_server_args(std::span<const std::string> args);

/// The help of --help, from the table of options.
std::string server_help_text();
/// The usage line printed after a usage error.
std::string_view server_usage_text();
/// The version line of --version.
std::string server_version_text();

/// The name of every option ("-f", "--listen"), in the help's order.
std::vector<std::string_view> server_option_names();

}  // namespace kez
