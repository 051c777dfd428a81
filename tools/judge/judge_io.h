// judge_io.h: what the judge-facing programs (the ICPC and Polygon validators
// and checkers under tools/judge) share: reading a whole stream or file,
// writing a feedback file, and the exit codes of each judge's contract.
#pragma once

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace judge {

// The ICPC problem package format: an input validator exits 42 for a valid
// input; an output validator 42 for accepted, 43 for wrong answer and
// anything else for a judge error.  Polygon: 0 valid or accepted, 1 invalid
// or wrong, 2 presentation error, 3 a failure of the checker itself.
constexpr int icpc_accepted = 42;
constexpr int icpc_rejected = 43;
constexpr int icpc_judge_error = 1;
constexpr int polygon_ok = 0;
constexpr int polygon_wrong = 1;
constexpr int polygon_fail = 3;

// The whole of standard input, read in blocks (an army answer runs to tens
// of MB); false when reading failed part-way.
inline bool read_stdin(std::string& bytes) {
    bytes.clear();
    char block[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, stdin)) > 0) bytes.append(block, got);
    return std::ferror(stdin) == 0;
}

inline bool read_path(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return false;
    bytes.clear();
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
    }
    return !in.bad();
}

// Writes `line` and a line feed to FEEDBACK_DIR/judgemessage.txt.  The format
// ends the directory's name with a path separator; one is added if missing.
inline bool write_judgemessage(std::string dir, const std::string& line) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::ofstream out(dir + "judgemessage.txt", std::ios::binary);
    out << line << '\n';
    out.flush();
    return static_cast<bool>(out);
}

// An input validator on standard input: `why` gives "" for a valid input or
// the reason it is not; the reason goes to stderr.
template <typename Reason>
int validate_stdin(const char* tool, Reason why, int valid_status, int invalid_status) {
    std::string bytes;
    if (!read_stdin(bytes)) {
        std::cerr << tool << ": cannot read standard input\n";
        return invalid_status;
    }
    const std::string reason = why(bytes);
    if (!reason.empty()) {
        std::cerr << tool << ": " << reason << '\n';
        return invalid_status;
    }
    return valid_status;
}

}  // namespace judge
