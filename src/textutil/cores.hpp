// How many threads the machine lets this process run at once, for the
// components that spread work over the cores.
#pragma once

#include <cstddef>

namespace valmoro::textutil {

// The CPUs of this process's affinity mask, else the hardware's thread count;
// at least 1.
std::size_t AvailableCores();

}  // namespace valmoro::textutil
