// tree_solver: the pyramid task, decided with a coverage segment tree.
//
// Reads "pyramid.in" (n, then n pairs first second), grows a group backwards
// from interval n, and writes to "pyramid.out" the count of intervals that
// joined, a line break, their 1-based indices in the order they joined (each
// followed by one space) and a final line break.  An interval joins when its
// closed range shares a coordinate with a member's.  O(n log M) time, where M
// is the largest second value.
//
//   pyramid.in:  3  1 3  4 7  2 5      pyramid.out:  "2\n2 1 \n"
//
// Input is read strictly: anything that is not a valid task file (missing
// values, a token that is not a signed 32-bit decimal integer, first > second,
// a negative count, coordinates the tree cannot span, a tree this process
// cannot hold, a read error) is refused with one line
// "tree_solver: pyramid.in: reason" on stderr, exit status 1 and an empty
// "pyramid.out"; so is memory that runs out, and so, naming "pyramid.out",
// is an output that cannot be created, written or closed.  An output that
// names the same file as the input is refused before it is opened, and the
// file is left as it is.  Coordinates below 0 are allowed: the part of an interval below 0 is
// neither marked nor tested.
#include "segment_tree.h"

#include "batch/task_files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <streambuf>
#include <utility>
#include <vector>

std::vector<std::pair<int, int>> rings;

namespace {

using task_files::file;
using task_files::refuse;

// The tree spans coordinates 0 .. max_second at most.
constexpr int max_second = segment_tree::max_coordinates - 1;

// Reads white-space separated tokens as signed 32-bit decimal integers.  A
// token is an optional sign and one or more decimal digits and nothing else;
// white space is what formatted extraction skips in the C locale.  Bytes are
// taken one at a time, so a pipe whose writer stays open is read as far as
// the next token needs and never waited on for more.
class int_reader {
public:
    enum class status { value, end, not_integer };

    explicit int_reader(std::streambuf& in) : in_(in) {}

    status next(int& value) {
        int c = in_.sbumpc();
        while (c >= 0 && is_space(c)) c = in_.sbumpc();
        if (c < 0) return status::end;
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            c = in_.sbumpc();
        }
        // The magnitude stops growing past 2^31, so it cannot overflow.
        constexpr std::int64_t limit = std::int64_t{1} << 31;
        std::int64_t magnitude = 0;
        bool digits = false;
        for (; c >= '0' && c <= '9'; c = in_.sbumpc()) {
            digits = true;
            magnitude = std::min(magnitude * 10 + (c - '0'), limit + 1);
        }
        if (!digits || (c >= 0 && !is_space(c))) return status::not_integer;
        if (magnitude > (negative ? limit : limit - 1)) return status::not_integer;
        value = static_cast<int>(negative ? -magnitude : magnitude);
        return status::value;
    }

private:
    static bool is_space(int c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    std::streambuf& in_;
};

// What a refusal says of a token that int_reader does not take.
constexpr char not_integer[] = " is not a decimal integer in the signed 32-bit range";

// The file's intervals, in file order.
std::vector<std::pair<int, int>> read_intervals(std::streambuf& in) {
    using status = int_reader::status;
    int_reader reader(in);
    int n = 0;
    if (const status got = reader.next(n); got != status::value) {
        refuse(file::input, "the count of intervals", got == status::end ? " is missing" : not_integer);
    }
    if (n < 0) refuse(file::input, "the count of intervals, ", n, ", is negative");

    // Every pair takes at least four bytes ("0 0 "), so the file's size bounds
    // how many can follow; a huge count in a small file reserves nothing big.
    // Reserving only spares the list its regrowth copies: when it cannot be
    // had, the list grows as pairs arrive.
    std::vector<std::pair<int, int>> intervals;
    if (const auto bytes = task_files::input::regular_file_bytes()) {
        try {
            intervals.reserve(static_cast<std::size_t>(
                std::min<std::uintmax_t>(static_cast<std::uintmax_t>(n), *bytes / 4 + 1)));
        } catch (const std::bad_alloc&) {
        }
    }

    for (int i = 0; i < n; ++i) {
        int values[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const char* const which = k == 0 ? ": the first value" : ": the second value";
            const status got = reader.next(values[k]);
            if (got == status::end) {
                refuse(file::input, "interval ", i + 1, which, " is missing (the file holds ", i,
                       " of ", n, " intervals)");
            }
            if (got == status::not_integer) refuse(file::input, "interval ", i + 1, which, not_integer);
        }
        if (values[0] > values[1]) {
            refuse(file::input, "interval ", i + 1, ": the first value ", values[0],
                   " is greater than the second value ", values[1]);
        }
        try {
            intervals.emplace_back(values[0], values[1]);
        } catch (const std::bad_alloc&) {
            refuse(file::input, "holding ", i + 1, " intervals needs more than ",
                   sizeof(intervals[0]) * intervals.size(),
                   " bytes of memory, which cannot be allocated");
        }
    }
    return intervals;
}

// M, the largest second value of `rings` (at least 0), which the tree must
// span; one above max_second is refused.
int largest_second() {
    int m = 0;
    std::size_t worst = 0;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        if (rings[i].second > m) {
            m = rings[i].second;
            worst = i;
        }
    }
    if (m > max_second) {
        refuse(file::input, "interval ", worst + 1, ": the second value ", m, " is above ",
               max_second, ", the largest coordinate the coverage tree can span");
    }
    return m;
}

// The indices of the intervals of `rings` that join, in the order they join.
// Reverses `rings`, so that element 0 is the seed.
std::vector<int> grow_group() {
    std::vector<int> chosen;
    if (rings.empty()) return chosen;
    const int n = static_cast<int>(rings.size());
    const int m = largest_second();

    std::reverse(rings.begin(), rings.end());
    // At most every interval but the seed joins.  Reserving spares the list
    // its regrowth copies (pages it never fills are never touched); it is
    // only an aid, and without it the list grows as intervals join.
    try {
        chosen.reserve(rings.size() - 1);
    } catch (const std::bad_alloc&) {
    }
    bool tree_built = false;
    try {
        // One get and at most one update per interval.
        segment_tree tree(m + 1, 2 * rings.size());
        tree_built = true;
        tree.update(1, rings[0].first, rings[0].second + 1, 0, tree.size);
        for (std::size_t i = 1; i < rings.size(); ++i) {
            const int qlo = rings[i].first;
            const int qhi = rings[i].second + 1;
            if (tree.get(1, qlo, qhi, 0, tree.size) > 0) {
                chosen.push_back(n - static_cast<int>(i));
                tree.update(1, qlo, qhi, 0, tree.size);
            }
        }
    } catch (const std::bad_alloc&) {
        if (!tree_built) {
            refuse(file::input, "the coverage tree for coordinates 0 to ", m, " needs ",
                   segment_tree::bytes_for(m + 1), " bytes of memory, which cannot be allocated");
        }
        refuse(file::input, "the list of the ", chosen.size() + 1,
               " intervals that joined needs more than ", sizeof(int) * chosen.size(),
               " bytes of memory, which cannot be allocated");
    }
    return chosen;
}

void solve(task_files::input& in, task_files::output& out) {
    rings = read_intervals(in);
    const std::vector<int> chosen = grow_group();
    out.number(chosen.size(), '\n');
    for (const int index : chosen) out.number(index, ' ');
    out.put('\n');
}

}  // namespace

int main() { return task_files::run("tree_solver", "pyramid.in", "pyramid.out", solve); }
