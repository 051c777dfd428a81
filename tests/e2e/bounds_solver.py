# End-to-end cases for bounds_solver.
from e2e import DIRECTORY, FULL, MISSING, ok, pairs, refuse
from models import BOUNDS_MAX_COUNT
from pyramid_rows import pyramid_rows

PROGRAM = "bounds_solver"
INPUT, OUTPUT = "pyramid.in", "pyramid.out"

# The arrays hold slots 0 .. 100004, and slot n is used, so n <= 100004.
MAX_N = BOUNDS_MAX_COUNT


def _ascending(k: int) -> bytes:
    """The answer listing indices 1 .. k."""
    return f"{k}\n".encode() + "".join(f"{i} " for i in range(1, k + 1)).encode()


# Intervals 1 .. n-1 are [1, 2]; the seed [0, 2] takes every one of them.  Read
# wrongly, the seed would be [0, 0], which takes none.
FULL_ARRAYS = pairs(*((1, 2) * (MAX_N - 1) + (0, 2)))

# The rows all three pyramid solvers share (pyramid_rows.py), then its own.
CASES = pyramid_rows(PROGRAM) + [
    # Answers: the count, a line break, the taken indices in increasing order
    # each followed by a space, and no final line break.
    ok("negative values", pairs(-9, -2, -5, 0), b"1\n1 "),
    ok("reversed seed", pairs(0, 7, 5, 1), b"1\n1 "),
    ok("reversed interval taken", pairs(4, 3, 2, 5), b"1\n1 "),
    ok("reversed interval skipped", pairs(9, 0, 2, 5), b"0\n"),
    ok("32-bit extremes", pairs(-2**31, 5, 0, 2**31 - 1), b"1\n1 "),

    # A value that cannot be read leaves its slot 0, and so does every value
    # after it.
    ok("file ends early", b"2\n5 6\n", b"0\n"),
    ok("second value of the seed missing", b"2 -5 6 -3", b"1\n1 "),
    ok("a bad token stops all later reads", b"3 -1 5 x 2 -2 3", b"1\n1 "),
    ok("count with trailing letters", b"2x 1 2 2 3", b"0\n"),
    ok("sign alone", b"2 -5 6 - 9", b"1\n1 "),
    ok("decimal fraction", b"2 1 6 0.5 9", b"0\n"),
    # Overflow leaves the slot 0, not INT_MAX or INT_MIN: with INT_MAX the
    # seed would be [0, INT_MAX] and take interval 1; with INT_MIN it would
    # be [INT_MIN, 0] and take it too.
    ok("seed second above the 32-bit range", b"2 1 5 0 2147483648", b"0\n"),
    ok("seed second 20 digits", b"2 1 5 0 99999999999999999999", b"0\n"),
    ok("seed first below the 32-bit range", b"2 -5 -1 -2147483649 7", b"0\n"),
    ok("n = 100004 uses the last slot", FULL_ARRAYS, _ascending(MAX_N - 1)),
    ok("n = 100004 with the seed missing", FULL_ARRAYS[:FULL_ARRAYS.rindex(b"\n0 2")],
       b"0\n"),

    # Refusals: one line on stderr, exit status 1, an empty pyramid.out.
    refuse("missing input, stale output is emptied", MISSING, "cannot open"),
    refuse("input is a directory, no output beforehand", DIRECTORY, "directory",
           stale=None),
    refuse("count is a sign alone", b"- 1 2", "not a decimal integer"),
    refuse("negative count", b"-1\n", "-1, is negative"),
    refuse("count one above the arrays", b"100005 1 2", "100005, is above 100004"),
    refuse("count at the 32-bit limit", b"2147483647 1 2", "is above 100004"),
    refuse("output is a directory", pairs(3, 4), "cannot create", file=OUTPUT,
           output=DIRECTORY),
    refuse("output on a full disk, count only", pairs(3, 4), "cannot write", file=OUTPUT,
           output=FULL),
    refuse("output on a full disk, with indices", pairs(1, 3, 4, 7, 2, 5), "cannot write",
           file=OUTPUT, output=FULL),
    refuse("missing input and output a directory", MISSING, "cannot open",
           output=DIRECTORY),
]
