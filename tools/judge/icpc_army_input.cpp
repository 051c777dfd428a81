// icpc_army_input: the army task's input validator for the ICPC problem
// package format.
//
// usage: icpc_army_input < TEST     (arguments are ignored)
//
// Exit status 42 when TEST is one line (army_line.h) of at most 10^7 bytes,
// the statement's bound; 43 and the reason on stderr otherwise.
#include "army_line.h"
#include "judge_io.h"

int main() {
    return judge::validate_stdin("icpc_army_input", judge::army_statement_violation,
                                 judge::icpc_accepted, judge::icpc_rejected);
}
