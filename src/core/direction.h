// The translation directions, one row each: what a direction searches, and
// every text and option that names it. A new direction is a new row here and
// its texts; lookup, the fast table and the front ends read the rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/column.h"

namespace kez {

/// A translation direction; the values index `kDirections`.
enum class Mode : std::uint8_t {
  english,    ///< words are looked up among the English texts
  galactic,   ///< among the galactic texts
  automatic,  ///< English first, galactic when that fails
};

/// The columns a direction searches, in order; the first that holds the
/// word gives its partner.
struct SearchOrder {
  std::array<Column, 2> columns;  ///< the first `count` are searched
  std::size_t count;
  /// The first column searched.
  constexpr const Column* begin() const { return columns.data(); }
  /// Past the last column searched.
  constexpr const Column* end() const { return columns.data() + count; }
};

/// One direction and everything that names it.
struct Direction {
  Mode mode;                     ///< the direction of this row
  SearchOrder searched;          ///< the columns a word is looked up in
  std::string_view label;        ///< the panel's mode field
  std::string_view shown;        ///< what "=" prints while it is in force
  std::string_view switched_to;  ///< what "!" prints on arriving at it
  Mode next;                     ///< where "!" goes from it
  std::string_view option;       ///< the command-line option that chooses it
  std::string_view option_help;  ///< its line in the option help of "-h"
};

/// The directions, in the order of `Mode`. A new direction is a `Mode`
/// and a row here; the texts are printed byte for byte.
inline constexpr auto kDirections = std::to_array<Direction>({
    {.mode = Mode::english,
     .searched = {{kEngColumn}, 1},
     .label = "ENG",
     .shown = "MODE: english input.\n",
     .switched_to = "now english input.\n",
     .next = Mode::galactic,
     .option = "-e",
     .option_help = "  -e           English mode\n"},
    {.mode = Mode::galactic,
     .searched = {{kGalColumn}, 1},
     .label = "GAL",
     .shown = "MODE: galactic input.\n",
     .switched_to = "now galactic input.\n",
     .next = Mode::automatic,
     .option = "-g",
     .option_help = "  -g           Galactic mode\n"},
    {.mode = Mode::automatic,
     .searched = {{kEngColumn, kGalColumn}, 2},
     .label = "AUTO",
     .shown = "MODE: Automatic (english/galactic) input.\n",
     .switched_to = "now Auto (english/galactic) input.\n",
     .next = Mode::english,
     .option = "-a",
     .option_help = "  -a           Auto mode\n"},
});

/// The row of `mode`.
constexpr const Direction& direction(Mode mode) {
  return kDirections[static_cast<std::size_t>(mode)];
}

/// The column that holds the partner of a text in `column`.
constexpr Column partner_of(Column column) {
  return column == kEngColumn ? kGalColumn : kEngColumn;
}

static_assert(
    [] {
      for (std::size_t i = 0; i < kDirections.size(); ++i) {
        const Direction& d = kDirections[i];
        if (static_cast<std::size_t>(d.mode) != i || d.searched.count == 0 ||
            d.searched.count > d.searched.columns.size() ||
            static_cast<std::size_t>(d.next) >= kDirections.size())
          return false;
      }
      return true;
    }(),
    "the rows of kDirections stand in the order of Mode, each searching a column");

}  // namespace kez
