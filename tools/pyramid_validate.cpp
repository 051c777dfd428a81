// pyramid_validate: checks that a file is a valid pyramid task input.
//
// usage: pyramid_validate [FILE]        (FILE defaults to "pyramid.in")
//
// Valid: the count n >= 1, exactly 2n decimal integers (digits only) that
// pair up as 0 <= first <= second <= 2147483647, then only white space.
// Exit status 0 and "FILE: valid, n intervals" on stdout for a valid file;
// 1 and one line "FILE:LINE:COLUMN: token T (what it is): violation" on
// stdout for the first violation (or "FILE: cannot open: reason");
// 2 for a bad command line.
//
//   "2\n1 3\n5 4\n"  ->  pyramid.in:3:3: token 5 (the second value of
//                        interval 2): the second value 4 is less than the
//                        first value 5
#include "cli.h"
#include "pyramid_file.h"
#include "read_file.h"

#include <iostream>
#include <string>

namespace {

constexpr char help[] =
    "usage: pyramid_validate [FILE]\n"
    "Checks FILE (default pyramid.in) against the pyramid task contract:\n"
    "the count n >= 1, then exactly 2n decimal integers forming pairs\n"
    "0 <= first <= second <= 2147483647, then nothing but white space.\n"
    "Exit status: 0 valid, 1 invalid (the first violation is printed with its\n"
    "token number, line and column), 2 bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
    tools::options opts("pyramid_validate", argc, argv, {"help"},
                        {});
    if (opts.flag("help")) {
        std::cout << help;
        return 0;
    }
    opts.finish();
    if (opts.positional().size() > 1) opts.fail("at most one file may be named");
    const std::string path = opts.positional().empty() ? "pyramid.in" : opts.positional()[0];

    std::string bytes;
    const std::string error = tools::read_file(path, bytes);
    if (!error.empty()) {
        std::cout << path << ": " << error << '\n';
        return 1;
    }
    const tools::task_reading r = tools::read_task(bytes);
    if (!r.valid) {
        std::cout << path << ':' << r.where.line << ':' << r.where.column << ": "
                  << r.violation << '\n';
        return 1;
    }
    std::cout << path << ": valid, " << r.intervals.size()
              << (r.intervals.size() == 1 ? " interval\n" : " intervals\n");
    return 0;
}
