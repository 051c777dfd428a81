// pyramid_check: decides whether a pyramid answer is right for its input.
//
// usage: pyramid_check IN OUT                        the project's own call
//        pyramid_check IN OUT ANS [REPORT]           Polygon's
//        pyramid_check IN ANS FEEDBACK_DIR/ < OUT    the ICPC format's
// (tools/judge/checker_io.h: how each reports.  ANS is not read: the
// reference comes from IN.)
//
// The right answer lists every interval that joins the group: the group
// starts with interval n; intervals n-1, ..., 1 are examined once each, in
// that order, and one joins when its closed range shares an integer
// coordinate with a member's.  Members of a valid input always cover one
// unbroken range [lo, hi], so interval [a, b] joins exactly when a <= hi and
// b >= lo, and the reference is O(n).
//
// What OUT holds: the count k, then k indices, all descending or all
// ascending, each value in decimal without sign or leading zero.  Polygon and
// the ICPC format take them as the statement does, separated by any white
// space.  The project's call also holds OUT to the solvers' layouts, byte for
// byte: the count, "\n", each index followed by exactly one " ", then at most
// one "\n" ("0\n" or "0\n\n" when k = 0).
//
// OUT is read as a stream, and judging stops at the first value that cannot
// be right; an order strictly descending or ascending within 1..n-1 admits at
// most n-1 indices, so any output costs one pass over at most that much, and
// memory is O(n).  Verdicts:
//   0 "ok: k intervals join"
//   1 "wrong: ..."               an index missing (the first in examination
//                                order, n-1 down to 1) or extra
//   2 "presentation error: ..."  not a count and indices in one order
//   3 "fail: ..."                IN is not a valid input, or bad command line
//
//   IN "3\n1 3\n4 7\n2 5\n", OUT "2\n2 1 \n" or "2\n1 2 "  ->  0
//   IN as above,            OUT "1\n2 "                    ->  1 (1 missing)
//   IN as above,            OUT "2\n2 1"   ->  2 by the project's call, 0 by the others
#include "tools/judge/checker_io.h"
#include "tools/pyramid_file.h"
#include "tools/read_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr char help[] =
    "usage: pyramid_check IN OUT\n"
    "       pyramid_check IN OUT ANS [REPORT]          (Polygon)\n"
    "       pyramid_check IN ANS FEEDBACK_DIR/ < OUT   (ICPC)\n"
    "Decides whether OUT lists exactly the intervals that join the group for\n"
    "the pyramid input IN (an interval joins when it shares a coordinate with\n"
    "a member): the count, then the indices, descending or ascending.  IN OUT\n"
    "holds OUT to the solvers' layouts (a line break after the count, each\n"
    "index followed by one space, at most one final line break); the other\n"
    "calls take any white space between values.  ANS is not read.\n"
    "Exit status: 0 correct, 1 wrong, 2 presentation error, 3 invalid IN or\n"
    "bad command line; under the ICPC call 42 correct, 43 wrong, 1 otherwise,\n"
    "with the verdict in FEEDBACK_DIR/judgemessage.txt.\n";

// One value of OUT: its token and its value, saturated above 10^12.
struct number {
    judge::token t;
    std::int64_t value = 0;
};

std::string presentation(const std::string& why) { return "presentation error: " + why; }

// Gives OUT's values one by one, as the call reads them.
class values {
public:
    values(judge::byte_stream& out, bool strict) : out_(out), strict_(strict) {}

    // The count; "" or the presentation error.
    std::string count(number& x) {
        if (out_.peek() == EOF) return "the file is empty";
        std::string problem = read(x, "the count");
        if (!problem.empty() || !strict_) return problem;
        if (out_.peek() != '\n') {
            return out_.peek() == EOF
                       ? "the count is not followed by a line break"
                       : "the count is followed by " + judge::describe(out_.peek()) + " at " +
                             out_.where() + ", not a line break";
        }
        out_.get();
        return "";
    }

    // The next index, false at the end of the indices; "" or the
    // presentation error in `problem`.
    bool index(number& x, std::string& problem) {
        if (!strict_) {
            while (judge::white(out_.peek())) out_.get();
            if (out_.peek() == EOF) return false;
            problem = read(x, "an index");
            return true;
        }
        if (out_.peek() == '\n' || out_.peek() == EOF) return false;
        problem = read(x, "an index");
        if (problem.empty() && out_.peek() != ' ') {
            problem = "index " + x.t.text + " at " + x.t.where() + " is followed by " +
                      judge::describe(out_.peek()) + ", not one space";
        }
        if (problem.empty()) out_.get();
        return true;
    }

    // "" when nothing but the layout's end follows the indices.
    std::string end() {
        if (!strict_) return "";
        if (out_.get() == '\n' && out_.peek() != EOF) {
            return "text after the final line break: " + judge::describe(out_.peek()) + " at " +
                   out_.where();
        }
        return "";
    }

private:
    std::string read(number& x, const char* what) {
        if (strict_) {
            const int c = out_.peek();
            if (c < '0' || c > '9') {
                return std::string("expected ") + what + " at " + out_.where() + ", found " +
                       judge::describe(c);
            }
            x.t = {};
            x.t.line = out_.line();
            x.t.column = out_.column();
            while (out_.peek() >= '0' && out_.peek() <= '9') {
                const int d = out_.get();
                if (x.t.text.size() < judge::token::kept) x.t.text += static_cast<char>(d);
                ++x.t.length;
            }
        } else if (!judge::next_token(out_, x.t)) {
            return std::string(what) + " is missing at the end of the file";
        }
        x.value = 0;
        for (std::size_t i = 0; i < x.t.text.size(); ++i) {
            const char c = x.t.text[i];
            if (c < '0' || c > '9') {
                return std::string("expected ") + what + " at " + x.t.where() + ", found " +
                       x.t.shown();
            }
            x.value = std::min<std::int64_t>(x.value * 10 + (c - '0'), 1000000000000);
        }
        if (x.t.length > x.t.text.size()) x.value = 1000000000000;
        if (x.t.length > 1 && x.t.text[0] == '0') {
            return std::string(what) + " " + x.t.shown() + " at " + x.t.where() +
                   " has a leading zero";
        }
        return "";
    }

    judge::byte_stream& out_;
    bool strict_;
};

std::string range_text(std::int64_t lo, std::int64_t hi) {
    return "[" + std::to_string(lo) + ", " + std::to_string(hi) + "]";
}

judge::verdict judge_output(const tools::task_reading& task, judge::byte_stream& out,
                            bool strict) {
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
    auto interval_text = [&](std::int64_t i) {
        const tools::interval& x = iv[static_cast<std::size_t>(i - 1)];
        return "interval " + std::to_string(i) + " " + range_text(x.first, x.second);
    };
    auto group_text = [&](std::int64_t i) {
        const tools::interval& g = group_at[static_cast<std::size_t>(i)];
        return range_text(g.first, g.second);
    };

    values read(out, strict);
    number count;
    std::string problem = read.count(count);
    if (!problem.empty()) return {2, presentation(problem)};

    // Each index is checked as it comes: the order the first two set, then
    // the count, then whether it joins.
    std::int64_t listed = 0, first = 0, second = 0, previous = 0;
    bool descending = true;
    number x;
    while (read.index(x, problem)) {
        if (!problem.empty()) return {2, presentation(problem)};
        if (listed >= 1) {
            if (x.value == previous) {
                return {2, presentation("index " + x.t.text + " is repeated at " + x.t.where())};
            }
            if (listed == 1) descending = x.value < previous;
            if ((x.value < previous) != descending) {
                return {2, presentation("index " + x.t.text + " at " + x.t.where() +
                                        " breaks the " +
                                        (descending ? "descending" : "ascending") +
                                        " order set by " + std::to_string(first) + " " +
                                        std::to_string(second))};
            }
        }
        if (listed == count.value) {
            return {2, presentation("the count " + count.t.text + " is followed by more indices: " +
                                    x.t.text + " at " + x.t.where())};
        }
        if (x.value < 1 || x.value > n - 1) {
            return {1, "wrong: extra index " + x.t.text +
                           (x.value == n ? ": interval n is the seed, never listed"
                                         : ": there is no interval " + x.t.text +
                                               " to list (n = " + std::to_string(n) + ")")};
        }
        if (joins[static_cast<std::size_t>(x.value)] == 0) {
            return {1, "wrong: extra index " + x.t.text + ": " + interval_text(x.value) +
                           " does not meet the group " + group_text(x.value) + " at its turn"};
        }
        joins[static_cast<std::size_t>(x.value)] = 2;  // listed
        if (listed == 0) first = x.value;
        if (listed == 1) second = x.value;
        previous = x.value;
        ++listed;
    }
    if (out.failed()) return {2, presentation("cannot read the output")};
    problem = read.end();
    if (!problem.empty()) return {2, presentation(problem)};
    if (listed != count.value) {
        return {2, presentation("the count " + count.t.text + " does not match the " +
                                std::to_string(listed) +
                                (listed == 1 ? " index listed" : " indices listed"))};
    }
    for (std::int64_t i = n - 1; i >= 1; --i) {
        if (joins[static_cast<std::size_t>(i)] == 1) {
            return {1, "wrong: index " + std::to_string(i) + " is missing: " + interval_text(i) +
                           " meets the group " + group_text(i) + " at its turn"};
        }
    }
    return {0, "ok: " + std::to_string(joined) +
                   (joined == 1 ? " interval joins" : " intervals join")};
}

}  // namespace

int main(int argc, char** argv) {
    judge::call c;
    const int refused = judge::start(
        argc, argv, help, "pyramid_check: name the input file and the output file (see --help)",
        c);
    if (refused >= 0) return refused;
    std::string in_bytes;
    const std::string error = tools::read_file(c.input, in_bytes);
    if (!error.empty()) return judge::report(c, {3, "fail: " + c.input + ": " + error});
    const tools::task_reading task = tools::read_task(in_bytes);
    if (!task.valid) {
        return judge::report(c, {3, "fail: " + c.input + " is not a valid input: line " +
                                        std::to_string(task.where.line) + ", column " +
                                        std::to_string(task.where.column) + ": " +
                                        task.violation});
    }
    std::FILE* out = judge::open_output(c);
    if (out == nullptr) {
        return judge::report(c, {2, "presentation error: " + c.output + ": cannot open: " +
                                        std::strerror(errno)});
    }
    judge::byte_stream stream(out);
    const judge::verdict v = judge_output(task, stream, c.how == judge::convention::project);
    if (out != stdin) std::fclose(out);
    return judge::report(c, v);
}
