// polygon_army_checker: the army task's checker for Polygon.
//
// usage: polygon_army_checker INPUT OUTPUT ANSWER
//
// OUTPUT must equal ANSWER byte for byte (the army answer is unique).  One
// verdict line on stdout and exit status 0 ("ok: N bytes"), 1 ("wrong: ..."
// where the two part), 2 (OUTPUT cannot be read) or 3 (ANSWER cannot be
// read, or a bad command line).
#include "army_line.h"
#include "judge_io.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cout << "fail: usage: polygon_army_checker INPUT OUTPUT ANSWER\n";
        return judge::polygon_fail;
    }
    std::string output, expected;
    if (!judge::read_path(argv[3], expected)) {
        std::cout << "fail: cannot read " << argv[3] << '\n';
        return judge::polygon_fail;
    }
    if (!judge::read_path(argv[2], output)) {
        std::cout << "presentation error: cannot read " << argv[2] << '\n';
        return 2;
    }
    const std::string difference = judge::answer_difference(expected, output);
    if (!difference.empty()) {
        std::cout << "wrong: the output " << difference << '\n';
        return judge::polygon_wrong;
    }
    std::cout << "ok: " << output.size() << " bytes\n";
    return judge::polygon_ok;
}
