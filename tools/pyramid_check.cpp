// pyramid_check: decides whether a pyramid answer is right for its input.
//
// usage: pyramid_check IN OUT
//        pyramid_check IN OUT ANS   (Polygon's order; ANS is not read: the
//                                   reference comes from IN)
//
// The right answer lists every interval that joins the group: the group
// starts with interval n; intervals n-1, ..., 1 are examined once each, in
// that order, and one joins when its closed range shares an integer
// coordinate with a member's.  Members of a valid input always cover one
// unbroken range [lo, hi], so interval [a, b] joins exactly when a <= hi and
// b >= lo, and the reference is O(n).
//
// OUT must have one of the solvers' layouts: the count k (decimal, no sign,
// no leading zeros), "\n", then k indices each followed by exactly one " ",
// all descending or all ascending, then at most one "\n" ("0\n" or "0\n\n"
// when k = 0).  Verdict, one line on stdout, and exit status:
//   0 "ok: k intervals join"
//   1 "wrong: ..."               names the first index (in examination order,
//                                n-1 down to 1) that is missing or extra
//   2 "presentation error: ..."  OUT does not have the layout
//   3 "fail: ..."                IN is not a valid input, or bad command line
//
//   IN "3\n1 3\n4 7\n2 5\n", OUT "2\n2 1 \n" or "2\n1 2 "  ->  0
//   IN as above,            OUT "1\n2 "                    ->  1 (1 missing)
//   IN as above,            OUT "2\n2 1"                   ->  2 (no space)
#include "cli.h"
#include "pyramid_answer.h"
#include "pyramid_file.h"
#include "read_file.h"

#include <iostream>
#include <string>

namespace {

constexpr char help[] =
    "usage: pyramid_check IN OUT [ANS]\n"
    "Decides whether OUT lists exactly the intervals that join the group for\n"
    "the pyramid input IN (an interval joins when it shares a coordinate with\n"
    "a member).  OUT: the count, a line break, the indices each followed by one\n"
    "space, descending or ascending, with or without one final line break.\n"
    "ANS, Polygon's third argument, is accepted and not read.\n"
    "Exit status: 0 correct, 1 wrong, 2 presentation error, 3 invalid IN or\n"
    "bad command line.\n";

int report(const tools::verdict& v) {
    std::cout << v.line << '\n';
    return v.status;
}

}  // namespace

int main(int argc, char** argv) {
    tools::options opts("pyramid_check", argc, argv, {"help"}, 3);
    if (opts.flag("help")) {
        std::cout << help;
        return 0;
    }
    opts.finish();
    if (opts.positional().size() != 2 && opts.positional().size() != 3) {
        opts.fail("name the input file and the output file (and, as Polygon does, the answer)");
    }
    const std::string in_path = opts.positional()[0];
    const std::string out_path = opts.positional()[1];

    std::string in_bytes, out_bytes;
    std::string error = tools::read_file(in_path, in_bytes);
    if (!error.empty()) return report({3, "fail: " + in_path + ": " + error});
    const tools::task_reading task = tools::read_task(in_bytes);
    if (!task.valid) {
        return report({3, "fail: " + in_path + " is not a valid input: line " +
                              std::to_string(task.where.line) + ", column " +
                              std::to_string(task.where.column) + ": " + task.violation});
    }
    error = tools::read_file(out_path, out_bytes);
    if (!error.empty()) return report({2, "presentation error: " + out_path + ": " + error});
    return report(tools::judge_answer(task, out_bytes));
}
