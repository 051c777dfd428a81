// pyramid_check: decides whether a pyramid answer is right for its input.
//
// usage: pyramid_check IN OUT
//
// The right answer lists every interval that joins the group: the group
// starts with interval n; intervals n-1, ..., 1 are examined once each, in
// that order, and one joins when its closed range shares an integer
// coordinate with a member's.  Members of a valid input always cover one
// unbroken range [lo, hi], so interval [a, b] joins exactly when a <= hi and
// b >= lo, and the reference is O(n).
//
// OUT must have one of the solvers' layouts: the count k (decimal, no sign,
// no leading zeros), "\n", then k indices each followed by exactly one " ",
// all descending or all ascending, then at most one "\n" ("0\n" or "0\n\n"
// when k = 0).  Verdict, one line on stdout, and exit status:
//   0 "ok: k intervals join"
//   1 "wrong: ..."               names the first index (in examination order,
//                                n-1 down to 1) that is missing or extra
//   2 "presentation error: ..."  OUT does not have the layout
//   3 "fail: ..."                IN is not a valid input, or bad command line
//
//   IN "3\n1 3\n4 7\n2 5\n", OUT "2\n2 1 \n" or "2\n1 2 "  ->  0
//   IN as above,            OUT "1\n2 "                    ->  1 (1 missing)
//   IN as above,            OUT "2\n2 1"                   ->  2 (no space)
#include "cli.h"
#include "pyramid_file.h"
#include "read_file.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr char help[] =
    "usage: pyramid_check IN OUT\n"
    "Decides whether OUT lists exactly the intervals that join the group for\n"
    "the pyramid input IN (an interval joins when it shares a coordinate with\n"
    "a member).  OUT: the count, a line break, the indices each followed by one\n"
    "space, descending or ascending, with or without one final line break.\n"
    "Exit status: 0 correct, 1 wrong, 2 presentation error, 3 invalid IN or\n"
    "bad command line.\n";

int verdict(int status, const std::string& line) {
    std::cout << line << '\n';
    return status;
}

int presentation(const std::string& what) { return verdict(2, "presentation error: " + what); }

// One number of OUT: its text, its value (saturated above 10^12) and where it
// starts.
struct number {
    std::string text;
    std::int64_t value = 0;
    std::size_t line = 1;
    std::size_t column = 1;
};

std::string at(const number& x) {
    return "line " + std::to_string(x.line) + ", column " + std::to_string(x.column);
}

std::string describe(char c) {
    if (c == '\n') return "a line break";
    if (c == '\r') return "a carriage return";
    if (c == ' ') return "a space";
    return tools::quoted(std::string(1, c));
}

// Reads OUT's layout into `count` and `indices`; returns "" or the
// presentation error.
std::string read_answer(const std::string& out, number& count, std::vector<number>& indices) {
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
            return std::string(what) + " " + tools::quoted(x.text) + " at " + at(x) +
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

std::string range_text(std::int64_t lo, std::int64_t hi) {
    return "[" + std::to_string(lo) + ", " + std::to_string(hi) + "]";
}

}  // namespace

int main(int argc, char** argv) {
    tools::options opts("pyramid_check", argc, argv, {"help"}, 3);
    if (opts.flag("help")) {
        std::cout << help;
        return 0;
    }
    opts.finish();
    if (opts.positional().size() != 2) opts.fail("name the input file and the output file");
    const std::string in_path = opts.positional()[0];
    const std::string out_path = opts.positional()[1];

    std::string in_bytes, out_bytes;
    std::string error = tools::read_file(in_path, in_bytes);
    if (!error.empty()) return verdict(3, "fail: " + in_path + ": " + error);
    const tools::task_reading task = tools::read_task(in_bytes);
    if (!task.valid) {
        return verdict(3, "fail: " + in_path + " is not a valid input: line " +
                              std::to_string(task.where.line) + ", column " +
                              std::to_string(task.where.column) + ": " + task.violation);
    }
    error = tools::read_file(out_path, out_bytes);
    if (!error.empty()) return presentation(out_path + ": " + error);

    number count;
    std::vector<number> listed;
    const std::string problem = read_answer(out_bytes, count, listed);
    if (!problem.empty()) return presentation(problem);

    // The reference, with the group's range at each interval's turn.
    const std::vector<tools::interval>& iv = task.intervals;
    const std::int64_t n = static_cast<std::int64_t>(iv.size());
    std::vector<char> joins(iv.size() + 1, 0);
    std::vector<tools::interval> group_at(iv.size() + 1);
    std::int64_t lo = iv.back().first, hi = iv.back().second, joined = 0;
    for (std::int64_t i = n - 1; i >= 1; --i) {
        const tools::interval& x = iv[static_cast<std::size_t>(i - 1)];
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
    const number* outside = nullptr;
    for (const number& x : listed) {
        if (x.value >= 1 && x.value <= n - 1) {
            in_answer[static_cast<std::size_t>(x.value)] = 1;
        } else if (outside == nullptr || x.value > outside->value) {
            outside = &x;
        }
    }
    if (outside != nullptr) {
        return verdict(1, "wrong: extra index " + outside->text +
                              (outside->value == n ? ": interval n is the seed, never listed"
                                                   : ": there is no interval " +
                                                         outside->text + " to list (n = " +
                                                         std::to_string(n) + ")"));
    }
    for (std::int64_t i = n - 1; i >= 1; --i) {
        const std::size_t s = static_cast<std::size_t>(i);
        if (joins[s] == in_answer[s]) continue;
        const tools::interval& x = iv[s - 1];
        const std::string which = "interval " + std::to_string(i) + " " +
                                  range_text(x.first, x.second);
        const std::string group = range_text(group_at[s].first, group_at[s].second);
        if (joins[s] != 0) {
            return verdict(1, "wrong: index " + std::to_string(i) + " is missing: " + which +
                                  " meets the group " + group + " at its turn");
        }
        return verdict(1, "wrong: extra index " + std::to_string(i) + ": " + which +
                              " does not meet the group " + group + " at its turn");
    }
    return verdict(0, "ok: " + std::to_string(joined) +
                          (joined == 1 ? " interval joins" : " intervals join"));
}
