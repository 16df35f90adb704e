// The processors this process may run on.
#pragma once

#include <cstddef>

namespace kez {

/// The number of CPUs the process may run on (its affinity mask); at least 1.
std::size_t usable_cpu_count();

}  // namespace kez
