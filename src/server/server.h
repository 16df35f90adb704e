// kezd's run: the service on an HTTP server, its dictionary read again on
// SIGHUP, stopped by SIGTERM or SIGINT after the requests under way.
#pragma once

#include <span>
#include <string>

#include "platform/env.h"

namespace kez {

/// kezd's statuses: stopped as asked; unusable (a usage error, a dictionary
/// that cannot be read, an address that cannot be listened on).
inline constexpr int kServerOk = 0;
inline constexpr int kServerUnusable = 2;

/// Runs kezd with the arguments after the program's name, until a signal
/// stops it.
int run_server(std::span<const std::string> args, Env& env);

}  // namespace kez
