// pyramid_answer.h: the verdict on a pyramid answer, shared by pyramid_check
// (today's and Polygon's command lines) and the ICPC output validator.
//
// judge_answer(task, out) reads OUT in one of the solvers' layouts and
// compares the listed indices with the reference; the verdict's status is
// 0 ok, 1 wrong, 2 presentation error, and its line is the one pyramid_check
// prints (see pyramid_check.cpp for the layouts and the texts).
//
//   judge_answer(read_task("3\n1 3\n4 7\n2 5\n"), "2\n2 1 \n")  ->  {0, "ok: 2 intervals join"}
#pragma once

#include "pyramid_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct verdict {
    int status = 0;  // 0 ok, 1 wrong, 2 presentation error, 3 fail
    std::string line;
};

namespace answer_detail {

// One number of OUT: its text, its value (saturated above 10^12) and where it
// starts.
struct number {
    std::string text;
    std::int64_t value = 0;
    std::size_t line = 1;
    std::size_t column = 1;
};

inline std::string at(const number& x) {
    return "line " + std::to_string(x.line) + ", column " + std::to_string(x.column);
}

inline std::string describe(char c) {
    if (c == '\n') return "a line break";
    if (c == '\r') return "a carriage return";
    if (c == ' ') return "a space";
    return quoted(std::string(1, c));
}

// Reads OUT's layout into `count` and `indices`; returns "" or the
// presentation error.
inline std::string read_answer(const std::string& out, number& count, std::vector<number>& indices) {
    std::size_t pos = 0, line = 1, column = 1;
    auto where = [&] {
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    };
    auto read_number = [&](number& x, const char* what) -> std::string {
        x.line = line;
        x.column = column;
        if (pos == out.size()) return std::string(what) + " is missing at " + where();
        if (out[pos] < '0' || out[pos] > '9') {
            return std::string("expected ") + what + " at " + where() + ", found " +
                   describe(out[pos]);
        }
        while (pos < out.size() && out[pos] >= '0' && out[pos] <= '9') {
            x.text += out[pos];
            x.value = std::min<std::int64_t>(x.value * 10 + (out[pos] - '0'), 1000000000000);
            ++pos;
            ++column;
        }
        if (x.text.size() > 1 && x.text[0] == '0') {
            return std::string(what) + " " + quoted(x.text) + " at " + at(x) +
                   " has a leading zero";
        }
        return "";
    };

    if (out.empty()) return "the file is empty";
    std::string problem = read_number(count, "the count");
    if (!problem.empty()) return problem;
    if (pos == out.size()) return "the count is not followed by a line break";
    if (out[pos] != '\n') {
        return "the count is followed by " + describe(out[pos]) + " at " + where() +
               ", not a line break";
    }
    ++pos;
    ++line;
    column = 1;

    while (pos < out.size() && out[pos] != '\n') {
        number x;
        problem = read_number(x, "an index");
        if (!problem.empty()) return problem;
        if (pos == out.size() || out[pos] != ' ') {
            return "index " + x.text + " at " + at(x) + " is followed by " +
                   (pos == out.size() ? std::string("the end of the file")
                                      : describe(out[pos])) +
                   ", not one space";
        }
        ++pos;
        ++column;
        indices.push_back(x);
    }
    if (pos < out.size()) {  // the final line break
        ++pos;
        ++line;
        column = 1;
        if (pos < out.size()) {
            return "text after the final line break: " + describe(out[pos]) + " at " +
                   where();
        }
    }
    if (count.value != static_cast<std::int64_t>(indices.size())) {
        return "the count " + count.text + " does not match the " +
               std::to_string(indices.size()) +
               (indices.size() == 1 ? " index listed" : " indices listed");
    }
    if (indices.size() >= 2) {
        const bool descending = indices[0].value > indices[1].value;
        for (std::size_t i = 1; i < indices.size(); ++i) {
            const number& prev = indices[i - 1];
            const number& cur = indices[i];
            if (cur.value == prev.value) {
                return "index " + cur.text + " is repeated at " + at(cur);
            }
            if ((cur.value < prev.value) != descending) {
                return "index " + cur.text + " at " + at(cur) + " breaks the " +
                       (descending ? "descending" : "ascending") + " order set by " +
                       indices[0].text + " " + indices[1].text;
            }
        }
    }
    return "";
}

inline std::string range_text(std::int64_t lo, std::int64_t hi) {
    return "[" + std::to_string(lo) + ", " + std::to_string(hi) + "]";
}

}  // namespace answer_detail

// The verdict on OUT for a valid task.
inline verdict judge_answer(const task_reading& task, const std::string& out_bytes) {
    answer_detail::number count;
    std::vector<answer_detail::number> listed;
    const std::string problem = answer_detail::read_answer(out_bytes, count, listed);
    if (!problem.empty()) return {2, "presentation error: " + problem};

    // The reference, with the group's range at each interval's turn.
    const std::vector<interval>& iv = task.intervals;
    const std::int64_t n = static_cast<std::int64_t>(iv.size());
    std::vector<char> joins(iv.size() + 1, 0);
    std::vector<interval> group_at(iv.size() + 1);
    std::int64_t lo = iv.back().first, hi = iv.back().second, joined = 0;
    for (std::int64_t i = n - 1; i >= 1; --i) {
        const interval& x = iv[static_cast<std::size_t>(i - 1)];
        group_at[static_cast<std::size_t>(i)] = {lo, hi};
        if (x.first <= hi && x.second >= lo) {
            joins[static_cast<std::size_t>(i)] = 1;
            ++joined;
            lo = std::min(lo, x.first);
            hi = std::max(hi, x.second);
        }
    }

    // Indices outside 1..n-1 are extra whatever else is listed; report the
    // largest first, matching the examination order.
    std::vector<char> in_answer(iv.size() + 1, 0);
    const answer_detail::number* outside = nullptr;
    for (const answer_detail::number& x : listed) {
        if (x.value >= 1 && x.value <= n - 1) {
            in_answer[static_cast<std::size_t>(x.value)] = 1;
        } else if (outside == nullptr || x.value > outside->value) {
            outside = &x;
        }
    }
    if (outside != nullptr) {
        return {1, "wrong: extra index " + outside->text +
                              (outside->value == n ? ": interval n is the seed, never listed"
                                                   : ": there is no interval " +
                                                         outside->text + " to list (n = " +
                                                         std::to_string(n) + ")")};
    }
    for (std::int64_t i = n - 1; i >= 1; --i) {
        const std::size_t s = static_cast<std::size_t>(i);
        if (joins[s] == in_answer[s]) continue;
        const interval& x = iv[s - 1];
        const std::string which = "interval " + std::to_string(i) + " " +
                                  answer_detail::range_text(x.first, x.second);
        const std::string group = answer_detail::range_text(group_at[s].first, group_at[s].second);
        if (joins[s] != 0) {
            return {1, "wrong: index " + std::to_string(i) + " is missing: " + which +
                                  " meets the group " + group + " at its turn"};
        }
        return {1, "wrong: extra index " + std::to_string(i) + ": " + which +
                              " does not meet the group " + group + " at its turn"};
    }
    return {0, "ok: " + std::to_string(joined) +
                          (joined == 1 ? " interval joins" : " intervals join")};
}

}  // namespace tools
