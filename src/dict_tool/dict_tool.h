// kezdict: language files checked, tidied, sorted, merged and counted, as a
// program over the core.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace kez {

/// The statuses of a run: all done; problems found, or a change refused;
/// a usage error, or a file that could not be read or written.
inline constexpr int kDictToolOk = 0;
inline constexpr int kDictToolFound = 1;
inline constexpr int kDictToolUnusable = 2;

/// Runs kezdict with the arguments `args` (the program's name left out).
/// Returns the exit status.
int run_dict_tool(std::span<const std::string> args, Env& env);

/// The help kezdict prints for --help: the usage, each subcommand from the
/// one table of them, and the checks.
std::string dict_tool_help();

}  // namespace kez
