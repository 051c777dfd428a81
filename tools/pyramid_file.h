// pyramid_file.h: strict reading of a pyramid task file, for the validator
// and the checker.
//
// A valid file holds the count n >= 1, then exactly 2n values, the pairs
// (first, second) of intervals 1..n with 0 <= first <= second <= 2147483647,
// then nothing but white space (space, tab, line feed, carriage return,
// vertical tab, form feed).  Every value is a run of decimal digits: no sign.
// The first violation is reported with its token number (the count is token
// 1) and the line and column (both from 1, columns in bytes) where it stands.
// Tighter bounds, a statement's, may be given: the count and every value at
// most those, each violation named as the statement's.
//
//   read_task("3\n1 3\n4 7\n2 5\n")   -> valid, intervals [1,3] [4,7] [2,5]
//   read_task("2\n1 3\n")             -> token 4 at line 3, column 1: the first
//                                        value of interval 2 is missing
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

constexpr std::int64_t largest_value = 2147483647;

struct interval {
    std::int64_t first = 0;
    std::int64_t second = 0;
};

struct file_position {
    std::size_t token = 0;  // 1-based
    std::size_t line = 1;
    std::size_t column = 1;
};

// The largest count and the largest value a file may hold; those of the
// task contract by default, a statement's when `statement` is set.
struct task_bounds {
    std::int64_t largest_count = largest_value;
    std::int64_t largest_coordinate = largest_value;
    bool statement = false;
};

struct task_reading {
    bool valid = false;
    std::vector<interval> intervals;  // intervals[i] is interval i + 1
    file_position where;              // where the violation stands
    std::string violation;            // empty for a valid file
};

inline bool is_white_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The token as a quoted, printable, shortened text for messages.
inline std::string quoted(const std::string& token) {
    std::string out = "'";
    const std::size_t shown = token.size() <= 24 ? token.size() : 20;
    for (std::size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '\'') {
            out += static_cast<char>(c);
        } else {
            const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (shown < token.size()) out += "...";
    return out + "'";
}

inline task_reading read_task(const std::string& bytes, const task_bounds& bounds = {}) {
    task_reading r;
    std::size_t at = 0, line = 1, column = 1;
    std::size_t token_number = 0;
    std::int64_t n = -1;  // unknown until the count is read
    std::int64_t pending_first = 0;

    auto name = [&](std::size_t t) -> std::string {
        if (t == 1) return "the count";
        if (n >= 0 && t > static_cast<std::size_t>(2 * n + 1)) return "after the last pair";
        const std::size_t index = t / 2;
        return std::string(t % 2 == 0 ? "the first value" : "the second value") +
               " of interval " + std::to_string(index);
    };
    auto violate = [&](file_position where, const std::string& what) {
        r.where = where;
        r.violation = "token " + std::to_string(where.token) + " (" + name(where.token) +
                      "): " + what;
        return r;
    };

    while (true) {
        while (at < bytes.size() && is_white_space(static_cast<unsigned char>(bytes[at]))) {
            if (bytes[at] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
            ++at;
        }
        const file_position where{token_number + 1, line, column};
        const bool complete = n >= 0 && token_number == static_cast<std::size_t>(2 * n + 1);
        if (at == bytes.size()) {
            if (complete) break;
            const std::string held = "the file ends after " + std::to_string(token_number) +
                                     (token_number == 1 ? " token" : " tokens");
            return violate(where, "missing: " + held);
        }
        std::size_t end = at;
        while (end < bytes.size() && !is_white_space(static_cast<unsigned char>(bytes[end]))) {
            ++end;
        }
        const std::string token = bytes.substr(at, end - at);
        column += end - at;
        at = end;
        ++token_number;
        if (complete) return violate(where, "unexpected " + quoted(token) +
                                                ": only white space may follow the last pair");

        bool digits = true;
        std::int64_t value = 0;
        for (const char c : token) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            value = value * 10 + (c - '0');
            if (value > largest_value) value = largest_value + 1;  // saturate
        }
        if (!digits) {
            const bool negative = token.size() > 1 && token[0] == '-' &&
                                  token.find_first_not_of("0123456789", 1) == std::string::npos;
            return violate(where, quoted(token) + (negative
                                                       ? " is negative; values are 0 or more"
                                                       : " is not a decimal integer"));
        }
        if (value > largest_value) {
            return violate(where, quoted(token) + " is above 2147483647");
        }
        if (token_number == 1) {
            if (value == 0) return violate(where, "the count is 0; it must be at least 1");
            if (value > bounds.largest_count) {
                return violate(where, "the count " + std::to_string(value) + " is above " +
                                          std::to_string(bounds.largest_count) +
                                          ", the largest the statement allows");
            }
            n = value;
        } else if (value > bounds.largest_coordinate) {
            return violate(where, std::to_string(value) + " is above " +
                                      std::to_string(bounds.largest_coordinate) +
                                      (bounds.statement
                                           ? ", the largest coordinate the statement allows"
                                           : ""));
        } else if (token_number % 2 == 0) {
            pending_first = value;
        } else {
            if (pending_first > value) {
                return violate(where, "the second value " + std::to_string(value) +
                                          " is less than the first value " +
                                          std::to_string(pending_first));
            }
            r.intervals.push_back({pending_first, value});
        }
    }
    r.valid = true;
    return r;
}

// "" for a valid file, else "line L, column C: violation" of the first one.
inline std::string task_violation(const std::string& bytes, const task_bounds& bounds = {}) {
    const task_reading r = read_task(bytes, bounds);
    if (r.valid) return "";
    return "line " + std::to_string(r.where.line) + ", column " + std::to_string(r.where.column) +
           ": " + r.violation;
}

}  // namespace tools
