// Running out of memory is a failure of the run's environment, like a full
// disk: the process ends at the first failed allocation with "out of memory",
// what it was doing, and exit code 12. It does not go on: libxml2 2.9 is not
// safe after a failed allocation, and a failure caught by one of the run's
// fault handlers (a file's internal error, a rule's evaluator panic) would
// come out as a finding with a wrong exit code.
#pragma once

#include <string_view>

namespace valmoro::cmd {

// Makes operator new and libxml2's allocator end the process at their first
// failure. Call first in main, before any thread starts or libxml2 is used.
void EndCleanlyWhenOutOfMemory();

// What the process is doing, for the message: a phrase such as "validating
// the input files". It must live to the end of the process (a string
// literal): any thread may read it at the moment memory runs out.
void SetActivity(const char* phrase);

// "Błąd / Error: out of memory while <activity>" on standard error, then exit
// code 12. Allocates nothing; the first thread to get here ends the process.
[[noreturn]] void EndOutOfMemory();

// Whether the error of a report writer says that memory ran out: cairo, which
// draws the PDF, reports its own failed allocations as drawing errors whose
// text ends "out of memory".
bool SaysOutOfMemory(std::string_view error);

}  // namespace valmoro::cmd
