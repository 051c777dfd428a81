// army_validate: checks that a file is a test the army statement allows:
// one line (no line feed but possibly the last byte, a carriage return right
// before it ending the line too) of at most the statement's bound in bytes
// (task.toml, as a macro from the build), or with --contract of at most
// 2147483647 bytes, prefix_solver's limit.  Every other byte, NUL and bytes
// above 127 included, is one position of the line.
//
// usage: army_validate [--contract] [FILE]     (FILE defaults to "army.in")
//
// Exit status 0 and "FILE: valid, a line of N bytes" on stdout for a valid
// file; 1 and one line "FILE: violation" on stdout otherwise (or "FILE:
// cannot open: reason"); 2 for a bad command line.
//
//   "ab\ncd\n"  ->  army.in: byte 3 of 6 is a line feed with more bytes after
//                   it: a test is one line, and nothing after its first line
//                   feed is read
#include "problems/army/army_line.h"
#include "validate_main.h"

#include <cstddef>
#include <string>

namespace {

const std::string help =
    "usage: army_validate [--contract] [FILE]\n"
    "Checks FILE (default army.in) against the army statement: one line (no line\n"
    "feed but possibly the last byte; a CR right before it ends the line too) of\n"
    "at most " + std::to_string(judge::army_statement_longest_line) +
    " bytes (the bound of problems/army/task.toml).\n"
    "  --contract  the task contract alone, as prefix_solver reads it: lines of up\n"
    "              to 2147483647 bytes\n"
    "Exit status: 0 valid, 1 invalid (the violation is printed), 2 bad command\n"
    "line.\n";

}  // namespace

int main(int argc, char** argv) {
    return tools::validate_main(
        "army_validate", "army.in", help, argc, argv,
        [](const std::string& bytes, bool contract) {
            const std::string violation = contract ? judge::line_violation(bytes)
                                                   : judge::army_statement_violation(bytes);
            if (!violation.empty()) return tools::validation{false, ": " + violation};
            std::size_t length = bytes.size();
            if (length > 0 && bytes[length - 1] == '\n') {
                length -= length > 1 && bytes[length - 2] == '\r' ? 2 : 1;
            }
            return tools::validation{true, ": valid, a line of " + std::to_string(length) +
                                               (length == 1 ? " byte" : " bytes")};
        });
}
