// icpc_pyramid_input: the pyramid task's input validator for the ICPC problem
// package format.
//
// usage: icpc_pyramid_input < TEST     (arguments are ignored)
//
// Exit status 42 when TEST keeps the task contract (pyramid_file.h: the
// count n >= 1, exactly n pairs 0 <= first <= second <= 2147483647, then only
// white space); 43 and "line L, column C: violation" on stderr otherwise.
#include "judge_io.h"
#include "pyramid_file.h"

int main() {
    return judge::validate_stdin("icpc_pyramid_input", tools::task_violation, judge::icpc_accepted,
                                 judge::icpc_rejected);
}
