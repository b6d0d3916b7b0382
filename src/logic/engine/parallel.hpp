// Spreading independent per-file work over the machine's cores. The files of a
// run are evaluated independently of one another (every evaluator is a pure
// function of one invoice), so their order of evaluation cannot show in the
// result: each task writes only its own slot.
#pragma once

#include <cstddef>
#include <functional>

#include "textutil/cores.hpp"

namespace valmoro::logic {

using textutil::AvailableCores;  // threads the machine lets this process run at once

// Runs task(i) for every i below `count` on up to `threads` threads, the calling
// one among them, handing out indexes in increasing order as threads come free;
// returns when every task has run. If tasks throw, the exception of the lowest
// index is rethrown once all have run. Fewer threads are used when the system
// has none to give.
void ParallelFor(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& task);

}  // namespace valmoro::logic
