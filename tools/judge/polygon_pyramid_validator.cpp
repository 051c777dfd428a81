// polygon_pyramid_validator: the pyramid task's validator for Polygon.
//
// usage: polygon_pyramid_validator < TEST   (Polygon's --testset and --group
//                                            arguments are ignored)
//
// Exit status 0 when TEST keeps the task contract (pyramid_file.h); 1 and
// "line L, column C: violation" on stderr otherwise.
#include "judge_io.h"
#include "pyramid_file.h"

int main() {
    return judge::validate_stdin("polygon_pyramid_validator", tools::task_violation, judge::polygon_ok,
                                 judge::polygon_wrong);
}
