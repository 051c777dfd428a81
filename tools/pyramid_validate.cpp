// pyramid_validate: checks that a file is a test the pyramid statement
// allows: the task contract within the statement's bounds (task.toml, as
// macros from the build), or with --contract the task contract alone, which
// the solvers read (values up to 2147483647).
//
// usage: pyramid_validate [--contract] [FILE]     (FILE defaults to "pyramid.in")
//
// Exit status 0 and "FILE: valid, n intervals" on stdout for a valid file;
// 1 and one line "FILE:LINE:COLUMN: token T (what it is): violation" on
// stdout for the first violation (or "FILE: cannot open: reason");
// 2 for a bad command line.
//
//   "2\n1 3\n5 4\n"  ->  pyramid.in:3:3: token 5 (the second value of
//                        interval 2): the second value 4 is less than the
//                        first value 5
//   "1\n0 8388608\n" ->  pyramid.in:2:3: token 3 (the second value of
//                        interval 1): 8388608 is above 8388607, the largest
//                        coordinate the statement allows
#include "problems/pyramid/pyramid_bounds.h"
#include "validate_main.h"

#include <cstddef>
#include <string>

namespace {

const std::string help =
    "usage: pyramid_validate [--contract] [FILE]\n"
    "Checks FILE (default pyramid.in) against the pyramid statement: the count\n"
    "n, 1 <= n <= " + std::to_string(judge::pyramid_statement_bounds.largest_count) +
    ", then exactly 2n decimal integers forming pairs\n"
    "0 <= first <= second <= " +
    std::to_string(judge::pyramid_statement_bounds.largest_coordinate) +
    ", then nothing but white space (the bounds of\n"
    "problems/pyramid/task.toml).\n"
    "  --contract  the task contract alone, as the solvers read it: any count,\n"
    "              values up to 2147483647\n"
    "Exit status: 0 valid, 1 invalid (the first violation is printed with its\n"
    "token number, line and column), 2 bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
    return tools::validate_main(
        "pyramid_validate", "pyramid.in", help, argc, argv,
        [](const std::string& bytes, bool contract) {
            const tools::task_reading r = tools::read_task(
                bytes, contract ? tools::task_bounds{} : judge::pyramid_statement_bounds);
            if (!r.valid) {
                return tools::validation{false, ":" + std::to_string(r.where.line) + ":" +
                                                    std::to_string(r.where.column) + ": " +
                                                    r.violation};
            }
            const std::size_t n = r.intervals.size();
            return tools::validation{
                true, ": valid, " + std::to_string(n) + (n == 1 ? " interval" : " intervals")};
        });
}
