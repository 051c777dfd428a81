// checker_io.h: what the two tasks' checkers share: the team's output read
// as a stream, and the three ways a judge calls a checker.
//
//   project  CHECKER IN OUT                  verdict line on stdout, exit 0/1/2/3
//   Polygon  CHECKER IN OUT ANS [REPORT]     comment on stderr (as testlib), exit 0/1/2/3
//   ICPC     CHECKER IN ANS FEEDBACK_DIR/ [ARGS...] < OUT
//                                            judgemessage.txt, exit 42/43 (1 judge error)
//
// The third argument tells Polygon's order from the ICPC one: the ICPC
// format passes an existing folder there.  Verdicts: 0 ok, 1 wrong, 2
// presentation error (a wrong answer under the ICPC format), 3 a failure of
// the checker or of its input files.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace judge {

struct verdict {
    int status = 0;  // 0 ok, 1 wrong, 2 presentation error, 3 fail
    std::string line;
};

// A file read in blocks of 64 KiB, one byte at a time, with the line and
// column (both from 1, columns in bytes) of the next byte.  Memory stays the
// block's whatever the file's size.
class byte_stream {
public:
    explicit byte_stream(std::FILE* file) : file_(file), block_(1 << 16) {}

    // The next byte, or EOF at the end of the file or on a read error.
    int peek() {
        if (pos_ == size_ && !fill()) return EOF;
        return static_cast<unsigned char>(block_[pos_]);
    }
    int get() {
        const int c = peek();
        if (c == EOF) return c;
        ++pos_;
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        return c;
    }
    bool failed() const { return file_ == nullptr || std::ferror(file_) != 0; }
    std::size_t line() const { return line_; }
    std::size_t column() const { return column_; }
    std::string where() const { return place(line_, column_); }

    static std::string place(std::size_t line, std::size_t column) {
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }

private:
    bool fill() {
        if (file_ == nullptr) return false;
        size_ = std::fread(block_.data(), 1, block_.size(), file_);
        pos_ = 0;
        return size_ > 0;
    }

    std::FILE* file_;
    std::vector<char> block_;
    std::size_t pos_ = 0, size_ = 0, line_ = 1, column_ = 1;
};

inline bool white(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The byte as a message names it.
inline std::string describe(int c) {
    if (c == EOF) return "the end of the file";
    if (c == '\n') return "a line break";
    if (c == '\r') return "a carriage return";
    if (c == ' ') return "a space";
    if (c >= 0x21 && c < 0x7f) return std::string("'") + static_cast<char>(c) + "'";
    const char* hex = "0123456789abcdef";
    return std::string("byte 0x") + hex[(c >> 4) & 15] + hex[c & 15];
}

// One token of a stream: a run of bytes other than white space.  Only the
// first `kept` bytes are kept, so that a token of any length costs nothing;
// `length` counts them all.  Its place is kept as numbers and written out
// only for a message: an army output holds millions of tokens.
struct token {
    static constexpr std::size_t kept = 24;
    std::string text;
    std::size_t length = 0;
    std::size_t line = 0, column = 0;

    std::string where() const { return byte_stream::place(line, column); }

    // The token for a message, shortened when it is long.
    std::string shown() const {
        std::string out = "'";
        for (const char c : text) {
            const unsigned char b = static_cast<unsigned char>(c);
            if (b >= 0x20 && b < 0x7f && c != '\\' && c != '\'') {
                out += c;
            } else {
                const char* hex = "0123456789abcdef";
                out += std::string("\\x") + hex[b >> 4] + hex[b & 15];
            }
        }
        return out + (length > text.size() ? "...'" : "'");
    }
};

// Skips white space and reads the next token; false at the end of the file.
inline bool next_token(byte_stream& in, token& t) {
    while (white(in.peek())) in.get();
    if (in.peek() == EOF) return false;
    t.text.clear();
    t.length = 0;
    t.line = in.line();
    t.column = in.column();
    while (in.peek() != EOF && !white(in.peek())) {
        const int c = in.get();
        if (t.text.size() < token::kept) t.text += static_cast<char>(c);
        ++t.length;
    }
    return true;
}

enum class convention { project, polygon, icpc };

struct call {
    convention how = convention::project;
    std::string input, output, answer, feedback;
};

// A folder, or a name that says it is one: the ICPC judges name the feedback
// folder with a final slash, and one that is missing must fail as a judge
// error, not pass as Polygon's answer file.
inline bool is_folder(const std::string& path) {
    std::error_code error;
    return (!path.empty() && path.back() == '/') || std::filesystem::is_directory(path, error);
}

// The convention of argv, or false for a command line none of them has.
inline bool read_call(int argc, char** argv, call& c) {
    if (argc == 3) {
        c = {convention::project, argv[1], argv[2], "", ""};
        return true;
    }
    if (argc >= 4 && is_folder(argv[3])) {
        c = {convention::icpc, argv[1], "", argv[2], argv[3]};
        return true;
    }
    if (argc == 4 || argc == 5) {
        c = {convention::polygon, argv[1], argv[2], argv[3], ""};
        return true;
    }
    return false;
}

// The command line: --help prints `help` and gives 0; a line of no
// convention (nor the project's, unless `project_call`) prints `refusal` on
// stderr and gives 3; otherwise `c` is filled and the result is -1: go on.
inline int start(int argc, char** argv, const char* help, const char* refusal, call& c,
                 bool project_call = true) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << help;
        return 0;
    }
    if (!read_call(argc, argv, c) || (!project_call && c.how == convention::project)) {
        std::cerr << refusal << '\n';
        return 3;
    }
    return -1;
}

// The team's output: the file the call names, or standard input.
inline std::FILE* open_output(const call& c) {
    if (c.how == convention::icpc) return stdin;
    return std::fopen(c.output.c_str(), "rb");
}

// Reports `v` as the call's convention wants and returns the exit status.
inline int report(const call& c, const verdict& v) {
    if (c.how == convention::project) {
        std::cout << v.line << '\n';
        return v.status;
    }
    if (c.how == convention::polygon) {
        std::cerr << v.line << '\n';
        return v.status;
    }
    std::string dir = c.feedback;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::ofstream message(dir + "judgemessage.txt", std::ios::binary);
    message << v.line << '\n';
    message.flush();
    if (!message || v.status == 3) return 1;
    return v.status == 0 ? 42 : 43;
}

}  // namespace judge
