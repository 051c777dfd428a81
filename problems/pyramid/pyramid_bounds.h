// pyramid_bounds.h: the bounds that the judge packages' pyramid statement
// promises on top of the task contract, for the judges' input validators: a
// judge trusts a test that its validator accepts, so the validator rejects
// what the statement rules out.  The bounds are those of task.toml, given
// as macros by the build (CMake, or the expanded copy a package carries).
//
//   pyramid_statement_violation("1\n0 8388607\n")  ->  ""
//   pyramid_statement_violation("1\n0 8388608\n")  ->  "interval 1: its second
//       value 8388608 is above 8388607, the largest coordinate the statement allows"
#pragma once

#include "tools/pyramid_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace judge {

#if !defined(PYRAMID_LARGEST_COUNT) || !defined(PYRAMID_LARGEST_COORDINATE)
#error "build with the bounds of problems/pyramid/task.toml as macros"
#endif

constexpr std::size_t pyramid_largest_count = PYRAMID_LARGEST_COUNT;
constexpr std::int64_t pyramid_largest_coordinate = PYRAMID_LARGEST_COORDINATE;

// "" for a test the statement allows, else the task contract's violation
// ("line L, column C: ...") or the bound it passes.
inline std::string pyramid_statement_violation(const std::string& bytes) {
    const tools::task_reading r = tools::read_task(bytes);
    if (!r.valid) return tools::task_violation(bytes);
    if (r.intervals.size() > pyramid_largest_count) {
        return "the count " + std::to_string(r.intervals.size()) + " is above " +
               std::to_string(pyramid_largest_count) + ", the largest the statement allows";
    }
    for (std::size_t i = 0; i < r.intervals.size(); ++i) {
        if (r.intervals[i].second > pyramid_largest_coordinate) {
            return "interval " + std::to_string(i + 1) + ": its second value " +
                   std::to_string(r.intervals[i].second) + " is above " +
                   std::to_string(pyramid_largest_coordinate) +
                   ", the largest coordinate the statement allows";
        }
    }
    return "";
}

}  // namespace judge
