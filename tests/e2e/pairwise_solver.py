# End-to-end cases for pairwise_solver.
from e2e import DIRECTORY, FULL, MISSING, ok, pairs, refuse
from pyramid_rows import pyramid_rows

PROGRAM = "pairwise_solver"
INPUT, OUTPUT = "pyramid.in", "pyramid.out"

U32_MAX = 2**32 - 1

# The rows all three pyramid solvers share (pyramid_rows.py), then its own.
CASES = pyramid_rows(PROGRAM) + [
    # Answers: the count, a line break, the indices in joining order each
    # followed by a space, and nothing after the last space.

    # Coordinates are unsigned 32-bit values, compared as such.
    ok("above the signed 32-bit range", pairs(5, 2**31, 2**31 - 1, 2**31 - 1), b"1\n1 "),
    ok("the largest unsigned value", pairs(0, U32_MAX, U32_MAX, U32_MAX), b"1\n1 "),
    ok("plus signs and leading zeros", b"2 +0001 +2 0002 0003", b"1\n1 "),
    # Reversed pairs are taken as they are, never swapped: no range [x, y]
    # with x > y holds anything, so an interval meets the seed only through
    # an end of one lying in the other.  Each "only" case passes exactly one
    # of the four end tests of [a, b] (interval 1) against [c, d] (the seed).
    ok("reversed pair around the seed's coordinate", pairs(7, 3, 5, 5), b"0\n"),
    ok("reversed seed", pairs(4, 4, 6, 2), b"0\n"),
    ok("only c in [a, b]", pairs(4, 6, 5, 1), b"1\n1 "),
    ok("only d in [a, b]", pairs(4, 6, 9, 5), b"1\n1 "),
    ok("only a in [c, d]", pairs(5, 1, 4, 6), b"1\n1 "),
    ok("only b in [c, d]", pairs(9, 5, 4, 6), b"1\n1 "),

    # A value that cannot be read stays 0, and so does every value after it.
    ok("file ends early", b"2\n5 6\n", b"0\n"),
    ok("file ends after a first value", b"2\n5 6\n7", b"0\n"),
    ok("minus sign, the Part's case", b"2 -1 3 2 4", b"1\n1 "),
    # Wrapping -1 to 4294967295 would make interval 2 [4294967295, 2] and
    # list nothing; as zeros, interval 2 [0, 0] meets the seed [0, 0].
    ok("minus sign does not wrap", pairs(5, 6, -1, 2, 1, 1), b"1\n2 "),
    # Read as 0 and 7, the seed would be [0, 7] and hold interval 1.
    ok("minus zero fails", b"2 5 6 -0 7", b"0\n"),
    # Storing 4294967295 (or any other value) would make the seed [3, x]
    # with x >= 6 and list interval 1; as 0 the seed [3, 0] meets nothing.
    ok("above 4294967295 keeps 0", pairs(5, 6, 3, 99999999999), b"0\n"),
    ok("4294967296 keeps 0", pairs(5, 6, 3, 2**32), b"0\n"),
    ok("20-digit value keeps 0", pairs(5, 6, 3, 10**19 + 1), b"0\n"),
    ok("value above 2^64 keeps 0", pairs(5, 6, 3, 2**64), b"0\n"),
    # Reading on after "x" would list both intervals.
    ok("later reads fail after a bad token", b"3 5 6 x 6 5 6", b"1\n2 "),
    ok("sign alone", b"2 5 6 + 5 6", b"0\n"),
    ok("plus then minus", b"2 5 6 +-5 6", b"0\n"),
    # "1.5" reads 1, then ".5" fails: interval 1 is [0, 1], the seed [0, 0].
    ok("decimal fraction", b"2 0 1.5 4 4", b"1\n1 "),
    # The count is "3" and "x" then fails, so every interval is [0, 0].
    ok("count with trailing letters", b"3x 1 2 3 4 5 6", b"2\n2 1 "),

    # Refusals: one line on stderr, exit status 1, an empty pyramid.out.
    refuse("count is a sign alone", b"- 1 2", "not a decimal integer"),
    refuse("negative count", b"-1\n", "count of intervals, -1, is negative"),
    refuse("most negative count", b"-2147483648", "is negative"),
    refuse("output is a directory", pairs(3, 4), "cannot create", file="pyramid.out",
           output=DIRECTORY),
    refuse("output on a full disk", pairs(3, 4), "cannot write", file="pyramid.out",
           output=FULL),
    refuse("missing input and output a directory", MISSING, "cannot open",
           output=DIRECTORY),
]
