// Generated Unicode data used by the text helpers (see tools/gen_unicode_tables.py):
// simple case mappings per code point and the ranges of printable code points.
// Internal to textutil; other components use textutil/textutil.hpp.
#pragma once

#include <cstddef>

namespace valmoro::textutil::tables {

// One code point whose simple upper, lower or fold mapping is not itself.
struct CaseEntry {
    char32_t rune;
    char32_t upper;
    char32_t lower;
    char32_t fold;
};

struct RuneRange {
    char32_t lo;
    char32_t hi;
};

// Sorted by rune.
extern const CaseEntry kCaseEntries[];
extern const std::size_t kCaseEntryCount;
// Sorted, disjoint; only code points from U+0080 on.
extern const RuneRange kPrintableRanges[];
extern const std::size_t kPrintableRangeCount;

}  // namespace valmoro::textutil::tables
