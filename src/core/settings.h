// The run's settings, shared by the front ends and read by the core at every call.
#pragma once

namespace kez {

/// Translation directions, the values of `Settings::mode`.
enum Mode : int {
  kEnglishInput = 0,   // look words up among the English texts ("ENG")
  kGalacticInput = 1,  // look words up among the galactic texts ("GAL")
  kAutomatic = 2,      // English first, galactic if that fails ("AUTO")
};

/// The settings of one run, at their defaults. A change applies from the next word on.
struct Settings {
  int mode = kAutomatic;  ///< one of `Mode`
  int CASE = 1;           ///< 1: comparisons respect letter case; 0: ASCII letters fold
};

}  // namespace kez
