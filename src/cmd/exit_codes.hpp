// Merging per-file and per-step exit codes into the run's code: 11 outranks 12,
// 12 outranks 1, 1 outranks 2, whatever order the files come in.
#pragma once

#include "errors/errors.hpp"

namespace valmoro::cmd {

constexpr errors::ExitCode mergeExitCode(errors::ExitCode current, errors::ExitCode next) {
    switch (next) {
        case errors::kExitSchema:
            return next;
        case errors::kExitIO:
            return current == errors::kExitSchema ? current : next;
        case errors::kExitStructural:
            return current == errors::kExitSchema || current == errors::kExitIO ? current : next;
        case errors::kExitSubstantive:
            return current == errors::kExitSchema || current == errors::kExitIO || current == errors::kExitStructural
                       ? current
                       : next;
        default:
            return current;  // 0, 10 and anything else never replace a code
    }
}

}  // namespace valmoro::cmd
