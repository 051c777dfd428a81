// icpc_army_output: the army task's output validator for the ICPC problem
// package format.
//
// usage: icpc_army_output INPUT ANSWER FEEDBACK_DIR [ARGS...] < TEAM_OUTPUT
//
// The army answer is unique, so the team's output must equal ANSWER byte for
// byte (single spaces, one final line feed; nothing for an empty line).  It
// needs no flag of the default validator, which not every judge reads.
// Exit status 42 for equal, 43 otherwise, 1 (a judge error) when ANSWER
// cannot be read or the command line is short.  One line goes to
// FEEDBACK_DIR/judgemessage.txt: "ok: N bytes" or where the two part.
#include "army_line.h"
#include "judge_io.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: icpc_army_output INPUT ANSWER FEEDBACK_DIR < TEAM_OUTPUT\n";
        return judge::icpc_judge_error;
    }
    const std::string feedback = argv[3];
    std::string expected, team;
    if (!judge::read_path(argv[2], expected)) {
        judge::write_judgemessage(feedback, std::string("fail: cannot read ") + argv[2]);
        return judge::icpc_judge_error;
    }
    if (!judge::read_stdin(team)) {
        judge::write_judgemessage(feedback, "fail: cannot read the team's output");
        return judge::icpc_judge_error;
    }
    const std::string difference = judge::answer_difference(expected, team);
    const std::string line = difference.empty()
                                 ? "ok: " + std::to_string(team.size()) + " bytes"
                                 : "wrong: the output " + difference;
    if (!judge::write_judgemessage(feedback, line)) return judge::icpc_judge_error;
    return difference.empty() ? judge::icpc_accepted : judge::icpc_rejected;
}
