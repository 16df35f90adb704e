// The two columns of the dictionary table.
#pragma once

namespace kez {

/// Which column of the table a text stands in: English or galactic.
enum Column : int { kEngColumn = 0, kGalColumn = 1 };

}  // namespace kez
