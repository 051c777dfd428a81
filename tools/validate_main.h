// validate_main.h: the command line of the setter's validators
// (pyramid_validate, army_validate), which differ only in their check.
//
//   TOOL [--contract] [FILE]     (FILE defaults to the task's input file)
//
// `check(bytes, contract)` gives whether the file is valid and the text
// printed right after FILE's name (": valid, ..." or ":LINE:COLUMN: ...").
// Exit status 0 valid, 1 invalid or unreadable (one line on stdout), 2 a bad
// command line.
#pragma once

#include "cli.h"
#include "read_file.h"

#include <iostream>
#include <string>

namespace tools {

struct validation {
    bool valid = false;
    std::string text;
};

template <typename Check>
int validate_main(const char* tool, const char* default_file, const std::string& help,
                  int argc, char** argv, Check check) {
    options opts(tool, argc, argv, {"help", "contract"}, {});
    if (opts.flag("help")) {
        std::cout << help;
        return 0;
    }
    const bool contract = opts.flag("contract");
    opts.finish();
    if (opts.positional().size() > 1) opts.fail("at most one file may be named");
    const std::string path = opts.positional().empty() ? default_file : opts.positional()[0];

    std::string bytes;
    const std::string error = read_file(path, bytes);
    if (!error.empty()) {
        std::cout << path << ": " << error << '\n';
        return 1;
    }
    const validation v = check(bytes, contract);
    std::cout << path << v.text << '\n';
    return v.valid ? 0 : 1;
}

}  // namespace tools
