// The run's settings, which both of kez's front ends keep and change; the
// core takes the direction and letter case they hold as arguments of each call.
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
