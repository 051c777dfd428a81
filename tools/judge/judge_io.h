// judge_io.h: what the judges' input validators (the ICPC and Polygon ones
// under tools/judge) share: reading the test on standard input, and the exit
// codes of each judge's contract.
#pragma once

#include <cstddef>
#include <cstdio>
#include <iostream>
#include <string>

namespace judge {

// The ICPC problem package format: an input validator exits 42 for a valid
// input, 43 for an invalid one.  Polygon: 0 valid, 1 invalid.
constexpr int icpc_accepted = 42;
constexpr int icpc_rejected = 43;
constexpr int polygon_ok = 0;
constexpr int polygon_wrong = 1;

// The whole of standard input, read in blocks (an army answer runs to tens
// of MB); false when reading failed part-way.
inline bool read_stdin(std::string& bytes) {
    bytes.clear();
    char block[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, stdin)) > 0) bytes.append(block, got);
    return std::ferror(stdin) == 0;
}

// An input validator on standard input: `why` gives "" for a valid input or
// the reason it is not; the reason goes to stderr.  "--help" alone prints
// what the validator checks (`what`: "keeps ...") and gives 0; any other
// argument is the judge's (Polygon's --testset and --group, the ICPC
// format's validator arguments, BAPCtools' --constraints_file FILE) and is
// ignored, never refused.
template <typename Reason>
int validate_stdin(const char* tool, const char* what, int argc, char** argv, Reason why,
                   int valid_status, int invalid_status) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << "usage: " << tool << " [JUDGE ARGUMENTS...] < TEST\n"
                  << "Exit status " << valid_status << ": TEST " << what << ".\n"
                  << "Exit status " << invalid_status
                  << ": it does not; the reason on stderr.\n"
                  << "Every argument but --help is the judge's and is ignored.\n";
        return 0;
    }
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
