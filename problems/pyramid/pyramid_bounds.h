// pyramid_bounds.h: the bounds that the judge packages' pyramid statement
// promises on top of the task contract, for the judges' input validators: a
// judge trusts a test that its validator accepts, so the validator rejects
// what the statement rules out.  The bounds are those of task.toml, given
// as macros by the build (CMake, or the expanded copy a package carries).
//
//   pyramid_statement_violation("1\n0 8388607\n")  ->  ""
//   pyramid_statement_violation("1\n0 8388608\n")  ->  "line 2, column 3: token 3 (the
//       second value of interval 1): 8388608 is above 8388607, the largest
//       coordinate the statement allows"
#pragma once

#include "tools/pyramid_file.h"

#include <string>

namespace judge {

#if !defined(PYRAMID_LARGEST_COUNT) || !defined(PYRAMID_LARGEST_COORDINATE)
#error "build with the bounds of problems/pyramid/task.toml as macros"
#endif

constexpr tools::task_bounds pyramid_statement_bounds{PYRAMID_LARGEST_COUNT,
                                                      PYRAMID_LARGEST_COORDINATE, true};

// "" for a test the statement allows, else the task contract's violation
// or the bound it passes ("line L, column C: ...").
inline std::string pyramid_statement_violation(const std::string& bytes) {
    return tools::task_violation(bytes, pyramid_statement_bounds);
}

}  // namespace judge
