/*
 * Counts the CPUs in this process's scheduler affinity mask; when that call fails or finds none,
 * it falls back to the hardware thread count, never below 1.
 */
#include "textutil/cores.hpp"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace valmoro::textutil {

std::size_t AvailableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<std::size_t>(count);
    }
    // hardware_concurrency returns 0 when the count is unknown, so max keeps the result at least
    // 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace valmoro::textutil
