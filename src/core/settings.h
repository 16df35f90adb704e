// The run's settings, shared by the front ends and read by the core at every call.
#pragma once

#include "core/ascii_case.h"
#include "core/direction.h"

namespace kez {

/// The settings of one run, at their defaults. A change applies from the next word on.
struct Settings {
  Mode mode = Mode::automatic;       ///< the direction of translation
  Case letter_case = Case::respect;  ///< how words, commands and options compare
};

}  // namespace kez
