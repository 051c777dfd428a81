// pyramid_bounds.h: the bounds that the judge packages' pyramid statement
// (pyramid.en.tex) promises on top of the task contract, for the judges'
// input validators: a judge trusts a test that its validator accepts, so the
// validator rejects what the statement rules out.  They are what the main
// solution answers within the default limits: a coverage tree for
// coordinates up to 2^23 - 1 takes 201 MB of 256 MiB.
//
//   pyramid_statement_violation("1\n0 8388607\n")  ->  ""
//   pyramid_statement_violation("1\n0 8388608\n")  ->  "interval 1: its second
//       value 8388608 is above 8388607, the largest coordinate the statement allows"
#pragma once

#include "pyramid_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace judge {

constexpr std::size_t pyramid_largest_count = 100004;
constexpr std::int64_t pyramid_largest_coordinate = 8388607;  // 2^23 - 1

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
