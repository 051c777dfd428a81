// pairwise_solver: the pyramid task, decided by testing an interval against
// every member of the group.
//
// Reads "pyramid.in" (n, then n pairs first second), grows a group backwards
// from interval n, and writes to "pyramid.out" the count of intervals that
// joined, a line break, and their 1-based indices in the order they joined,
// each followed by one space, with nothing after the last space.  An interval
// joins when its closed range shares a coordinate with the closed range of a
// member present at its turn.  O(n^2) time.
//
//   pyramid.in:  3  1 3  4 7  2 5      pyramid.out:  "2\n2 1 "
//
// Coordinates are unsigned 32-bit values.  A coordinate that cannot be read
// (the file ends early, a token that is not an unsigned decimal integer up to
// 4294967295, a leading minus sign included) stays 0, and so does every one
// after it; first > second is taken as it is.  Tokens after the last pair are
// never read.
//
// Refused with one line "pairwise_solver: <file>: reason" on stderr, exit
// status 1 and an empty "pyramid.out": a missing or unreadable "pyramid.in" (a
// read error anywhere in it included), a count that is missing, not a signed
// 32-bit decimal integer or negative, a count whose vectors this process
// cannot hold, and an output file that cannot be created or written.  An
// output that names the same file as the input is refused before it is
// opened, and the file is left as it is.
#include "batch/task_files.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

using task_files::file;
using task_files::refuse;

// Formatted extraction of an unsigned 32-bit value that, unlike the standard
// one, neither wraps a negative token around nor stores the largest value on
// overflow: white space is skipped, then an optional '+' and decimal digits
// are read.  A token starting with '-', one without digits and one above
// 4294967295 fail the stream and leave the target as it was; so does any
// read on a stream that has already failed.
//
//   "  +7 x" -> 7, then the next read fails on "x"
//   "-1"     -> fails, the target keeps its value
struct coordinate {
    std::uint32_t& target;
};

std::istream& operator>>(std::istream& in, coordinate c) {
    const std::istream::sentry ready(in);  // skips white space
    if (!ready) return in;
    if (in.peek() == '-') {
        in.setstate(std::ios::failbit);
        return in;
    }
    std::uint64_t value = 0;  // a wider value fails on its own
    if (in >> value) {
        if (value <= std::numeric_limits<std::uint32_t>::max()) {
            c.target = static_cast<std::uint32_t>(value);
        } else {
            in.setstate(std::ios::failbit);
        }
    }
    return in;
}

}  // namespace

// True exactly when b lies in the closed range [a, c].
bool between(std::uint32_t a, std::uint32_t b, std::uint32_t c) { return a <= b && b <= c; }

// True exactly when the closed ranges [a, b] and [c, d] share a coordinate,
// provided a <= b and c <= d; for other pairs, true when an end of one lies
// in the other.  intersects(1, 2, 2, 3) and intersects(1, 5, 2, 3) hold,
// intersects(1, 2, 3, 4) does not.
bool intersects(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return between(a, c, b) || between(a, d, b) || between(c, a, d) || between(c, b, d);
}

// Fills `group` (room for n members) with the seed n - 1, then with every
// interval i = n - 2 .. 0 that meets a member present at its turn; returns
// how many members it holds.
std::size_t grow_group(std::uint32_t* group, const std::vector<std::uint32_t>& firsts,
                       const std::vector<std::uint32_t>& seconds) {
    const std::size_t n = firsts.size();
    std::size_t members = 0;
    group[members++] = static_cast<std::uint32_t>(n - 1);
    for (std::size_t i = n > 0 ? n - 1 : 0; i-- > 0;) {
        for (std::size_t j = 0; j < members; ++j) {
            const std::uint32_t m = group[j];
            if (intersects(firsts[i], seconds[i], firsts[m], seconds[m])) {
                group[members++] = static_cast<std::uint32_t>(i);
                break;
            }
        }
    }
    return members;
}

namespace {

void solve(task_files::input& source, task_files::output& out) {
    std::istream in(&source);
    const std::int32_t n = task_files::read_count(in);

    // firsts and seconds, plus a group that may reach n elements.
    const std::size_t count = static_cast<std::size_t>(n);
    const std::uint64_t need = std::uint64_t{3} * sizeof(std::uint32_t) * count;
    std::vector<std::uint32_t> firsts, seconds;
    std::unique_ptr<std::uint32_t[]> group;
    try {
        firsts.assign(count, 0);
        seconds.assign(count, 0);
        // Left unwritten: pages the walk never reaches are never touched.
        group.reset(new std::uint32_t[count > 0 ? count : 1]);
    } catch (const std::bad_alloc&) {
        refuse(file::input, "a count of ", n, " intervals needs ", need,
               " bytes of memory, which cannot be allocated");
    }

    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(n); ++i) {
        in >> coordinate{firsts[i]} >> coordinate{seconds[i]};
    }

    const std::size_t members = grow_group(group.get(), firsts, seconds);

    out.number(members - 1, '\n');
    for (std::size_t j = 1; j < members; ++j) out.number(group[j] + 1, ' ');
}

}  // namespace

int main() { return task_files::run("pairwise_solver", "pyramid.in", "pyramid.out", solve); }
