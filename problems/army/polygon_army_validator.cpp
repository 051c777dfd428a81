// polygon_army_validator: the army task's validator for Polygon.
//
// usage: polygon_army_validator < TEST   (arguments are ignored)
//
// Exit status 0 when TEST is one line (army_line.h) within the statement's
// bound (task.toml); 1 and the reason on stderr otherwise.
#include "army_line.h"
#include "tools/judge/judge_io.h"

int main() {
    return judge::validate_stdin("polygon_army_validator", judge::army_statement_violation,
                                 judge::polygon_ok, judge::polygon_wrong);
}
