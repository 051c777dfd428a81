// icpc_pyramid_input: the pyramid task's input validator for the ICPC problem
// package format.
//
// usage: icpc_pyramid_input < TEST     (arguments but --help are ignored)
//
// Exit status 42 when TEST keeps the task contract (pyramid_file.h: the
// count n >= 1, exactly n pairs 0 <= first <= second, then only white space)
// within the statement's bounds (pyramid_bounds.h, from task.toml); 43 and
// the violation on stderr otherwise.
#include "tools/judge/judge_io.h"
#include "pyramid_bounds.h"

int main(int argc, char** argv) {
    return judge::validate_stdin("icpc_pyramid_input",
                                 "keeps the pyramid task contract within the statement's bounds", argc, argv,
                                 judge::pyramid_statement_violation,
                                 judge::icpc_accepted, judge::icpc_rejected);
}
