// polygon_pyramid_validator: the pyramid task's validator for Polygon.
//
// usage: polygon_pyramid_validator < TEST   (Polygon's --testset and --group
//                                            are ignored; --help)
//
// Exit status 0 when TEST keeps the task contract (pyramid_file.h) within
// the statement's bounds (pyramid_bounds.h); 1 and the violation on stderr
// otherwise.
#include "tools/judge/judge_io.h"
#include "pyramid_bounds.h"

int main(int argc, char** argv) {
    return judge::validate_stdin("polygon_pyramid_validator",
                                 "keeps the pyramid task contract within the statement's bounds", argc, argv,
                                 judge::pyramid_statement_violation,
                                 judge::polygon_ok, judge::polygon_wrong);
}
