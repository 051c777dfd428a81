// icpc_army_input: the army task's input validator for the ICPC problem
// package format.
//
// usage: icpc_army_input < TEST     (arguments but --help are ignored)
//
// Exit status 42 when TEST is one line (army_line.h) within the statement's
// bound (task.toml); 43 and the reason on stderr otherwise.
#include "army_line.h"
#include "tools/judge/judge_io.h"

int main(int argc, char** argv) {
    return judge::validate_stdin("icpc_army_input",
                                 "is one line within the army statement's bound", argc, argv,
                                 judge::army_statement_violation,
                                 judge::icpc_accepted, judge::icpc_rejected);
}
