// polygon_army_validator: the army task's validator for Polygon.
//
// usage: polygon_army_validator < TEST   (arguments but --help are ignored)
//
// Exit status 0 when TEST is one line (army_line.h) within the statement's
// bound (task.toml); 1 and the reason on stderr otherwise.
#include "army_line.h"
#include "tools/judge/judge_io.h"

int main(int argc, char** argv) {
    return judge::validate_stdin("polygon_army_validator",
                                 "is one line within the army statement's bound", argc, argv,
                                 judge::army_statement_violation,
                                 judge::polygon_ok, judge::polygon_wrong);
}
