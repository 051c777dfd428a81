# End-to-end cases for tree_solver.
from e2e import DIRECTORY, FULL, MISSING, ok, pairs, refuse
from pyramid_rows import pyramid_rows

PROGRAM = "tree_solver"
INPUT, OUTPUT = "pyramid.in", "pyramid.out"

BIG = (0, 2**20 - 1) + (0, 2**19 - 1) * 4097

# The rows all three pyramid solvers share (pyramid_rows.py), then its own.
CASES = pyramid_rows(PROGRAM) + [
    # Answers: the count, a line break, the indices in joining order each
    # followed by a space, and a final line break.
    ok("seed wholly below 0", pairs(0, 3, -5, -1), b"0\n\n"),
    ok("part below 0 is ignored", pairs(-3, 0, 0, 4), b"1\n1 \n"),
    ok("interval wholly below 0 never joins", pairs(-9, -2, 0, 4), b"0\n\n"),
    ok("large coordinates", pairs(0, 5, 2**22 - 1, 2**22 - 1, 7, 2**22 - 1), b"1\n2 \n"),
    ok("64-bit sums", pairs(*BIG),
       b"4097\n" + " ".join(str(i) for i in range(4097, 0, -1)).encode() + b" \n"),

    # Refusals: one line on stderr, exit status 1, an empty pyramid.out.
    refuse("count with trailing letters", b"3x 1 2", "not a decimal integer"),
    refuse("negative count", b"-1\n", "negative"),
    refuse("huge count in a tiny file", b"2147483647 1 2 3 4", "interval 3: the first value is missing"),
    refuse("file ends early", b"2\n5 6\n", "interval 2: the first value is missing"),
    refuse("second value missing", b"2\n5 6\n7", "interval 2: the second value is missing"),
    refuse("sign alone", b"2 1 2 - 3", "interval 2: the first value is not a decimal integer"),
    refuse("value above the 32-bit range", b"2 1 2 3 2147483648",
           "interval 2: the second value is not a decimal integer"),
    refuse("20-digit value", b"1 0 12345678901234567890", "interval 1: the second value"),
    refuse("decimal fraction", b"1 0 1.5", "interval 1: the second value is not a decimal"),
    refuse("NUL byte in a token", b"1 0 1\x002", "interval 1: the second value"),
    refuse("first greater than second", pairs(1, 2, 5, 3, 1, 1),
           "interval 2: the first value 5 is greater than the second value 3"),
    refuse("M + 1 above 2^30", pairs(0, 1, 0, 2**30), "1073741824 is above 1073741823"),
    refuse("M at the 32-bit limit", pairs(0, 2**31 - 1, 0, 1), "2147483647 is above"),
    refuse("output is a directory", pairs(3, 4), "cannot create", file="pyramid.out",
           output=DIRECTORY),
    refuse("output on a full disk", pairs(3, 4), "cannot write", file="pyramid.out",
           output=FULL),
]
