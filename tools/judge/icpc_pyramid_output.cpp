// icpc_pyramid_output: the pyramid task's output validator for the ICPC
// problem package format.
//
// usage: icpc_pyramid_output INPUT ANSWER FEEDBACK_DIR [ARGS...] < TEAM_OUTPUT
//
// Judges the team's output as pyramid_check does (pyramid_answer.h: any of
// the solvers' layouts, the indices of exactly the intervals that join); the
// reference comes from INPUT, so ANSWER is not read.  Exit status 42 for
// accepted, 43 for a wrong answer or a broken layout, 1 (a judge error) for an
// INPUT that is not a valid test or a bad command line.  The verdict line
// goes to FEEDBACK_DIR/judgemessage.txt.
#include "judge_io.h"
#include "pyramid_answer.h"
#include "pyramid_file.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: icpc_pyramid_output INPUT ANSWER FEEDBACK_DIR < TEAM_OUTPUT\n";
        return judge::icpc_judge_error;
    }
    const std::string feedback = argv[3];
    std::string in_bytes, team;
    if (!judge::read_path(argv[1], in_bytes)) {
        judge::write_judgemessage(feedback, std::string("fail: cannot read ") + argv[1]);
        return judge::icpc_judge_error;
    }
    const tools::task_reading task = tools::read_task(in_bytes);
    if (!task.valid) {
        judge::write_judgemessage(feedback, "fail: the input is not a valid input: " +
                                                tools::task_violation(in_bytes));
        return judge::icpc_judge_error;
    }
    if (!judge::read_stdin(team)) {
        judge::write_judgemessage(feedback, "fail: cannot read the team's output");
        return judge::icpc_judge_error;
    }
    const tools::verdict v = tools::judge_answer(task, team);
    if (!judge::write_judgemessage(feedback, v.line)) return judge::icpc_judge_error;
    return v.status == 0 ? judge::icpc_accepted : judge::icpc_rejected;
}
