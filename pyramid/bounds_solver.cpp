// bounds_solver: the pyramid task, decided with one range bounding the group.
//
// Reads "pyramid.in" (n, then n pairs first second) into a[1..n] and b[1..n],
// seeds the range [lo, hi] with interval n, and walks i = n-1 .. 1 once.
// Interval i is taken when a[i] < hi (strict) and b[i] >= lo (non-strict), so
// an interval touching the range only at its lower end is taken and one that
// starts exactly at hi is not.  A taken interval widens the range.  Writes to
// "pyramid.out" the count, a line break (flushed), then the taken indices in
// increasing order, each followed by one space, and no final line break.
// O(n) time.
//
//   pyramid.in:  3  1 3  4 7  2 5      pyramid.out:  "2\n1 2 "
//   pyramid.in:  2  3 4  1 3           pyramid.out:  "0\n"   (3 == hi: not taken)
//
// Values are read by formatted extraction of signed 32-bit integers.  A value
// that cannot be read (the file ends, a token is not a decimal integer, or it
// overflows) leaves its slot 0, and every later read fails too; the run goes
// on with those zeros.  Refused, with one line "bounds_solver: file: reason" on
// stderr, exit status 1 and an empty "pyramid.out": an input that is missing
// or a directory, a read error anywhere in it, a count that cannot be read, a
// count below 0 or above max_count, and an output file that cannot be created
// or written.  An output that names the same file as the input is refused
// before it is opened, and the file is left as it is.
#include "batch/task_files.h"

#include <algorithm>
#include <istream>
#include <vector>

namespace {

constexpr int slots = 100005;
// Slot n itself is read and written, so n may use every slot but slot 0.
constexpr int max_count = slots - 1;

}  // namespace

// Slot i, 1 <= i <= n, holds interval i; slot 0 and slots above n stay 0.
int a[slots];
int b[slots];
// Indices of the taken intervals, in the order taken (decreasing).
std::vector<int> ans;

namespace {

// Reads the next value into `slot` only when the extraction succeeds: the
// library stores INT_MAX or INT_MIN on overflow, but a failed read must leave
// its target as it was.  Once a read fails, the stream stays failed.
void read_value(std::istream& in, int& slot) {
    int value = 0;
    if (in >> value) slot = value;
}

void solve(task_files::input& source, task_files::output& out) {
    std::istream in(&source);
    const int n = task_files::read_count(in);
    if (n > max_count) {
        task_files::refuse(task_files::file::input, "the count of intervals, ", n, ", is above ",
                           max_count, ", the most the arrays hold");
    }
    for (int i = 1; i <= n; ++i) {
        read_value(in, a[i]);
        read_value(in, b[i]);
    }

    int lo = a[n];
    int hi = b[n];
    for (int i = n - 1; i > 0; --i) {
        if (a[i] < hi && b[i] >= lo) {
            ans.push_back(i);
            lo = std::min(a[i], lo);
            hi = std::max(b[i], hi);
        }
    }

    out.number(ans.size(), '\n');
    out.flush();
    for (auto it = ans.rbegin(); it != ans.rend(); ++it) out.number(*it, ' ');
}

}  // namespace

int main() { return task_files::run("bounds_solver", "pyramid.in", "pyramid.out", solve); }
