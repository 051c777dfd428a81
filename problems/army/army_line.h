// army_line.h: the army task's input contract, for its validators.
//
// A test is one line: no line feed except possibly as the last byte (a
// carriage return right before it ends the line too), and at most
// 2147483647 bytes in the line (prefix_solver's limit).  Every other byte,
// NUL and bytes above 127 included, is one position of the line.
//
//   line_violation("abacaba\n")  ->  ""
//   line_violation("ab\ncd\n")   ->  "byte 3 of 6 is a line feed with more bytes after it: ..."
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace judge {

constexpr std::uint64_t army_longest_line = 2147483647;
// The judge packages' statement promises the bound of task.toml, given as a
// macro by the build (CMake, or the expanded copy a package carries), so
// their validators reject a longer line.
#ifndef ARMY_LONGEST_LINE
#error "build with the bounds of problems/army/task.toml as macros"
#endif
constexpr std::uint64_t army_statement_longest_line = ARMY_LONGEST_LINE;

// `longest` is the bound on the line's length in bytes.
inline std::string line_violation(const std::string& bytes,
                                  std::uint64_t longest = army_longest_line) {
    const std::size_t feed = bytes.find('\n');
    if (feed != std::string::npos && feed + 1 != bytes.size()) {
        return "byte " + std::to_string(feed + 1) + " of " + std::to_string(bytes.size()) +
               " is a line feed with more bytes after it: a test is one line, and nothing "
               "after its first line feed is read";
    }
    std::uint64_t length = bytes.size();
    if (feed != std::string::npos) {
        const bool crlf = bytes.size() >= 2 && bytes[bytes.size() - 2] == '\r';
        length -= crlf ? 2 : 1;
    }
    if (length > longest) {
        return "the line holds " + std::to_string(length) + " bytes, more than " +
               std::to_string(longest) +
               (longest == army_longest_line ? "" : ", the longest the statement allows");
    }
    return "";
}

// line_violation within the statement's bound, for the judges' validators.
inline std::string army_statement_violation(const std::string& bytes) {
    return line_violation(bytes, army_statement_longest_line);
}

}  // namespace judge
