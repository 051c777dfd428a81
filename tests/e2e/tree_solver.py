# End-to-end cases for tree_solver.
from e2e import DIRECTORY, FULL, MISSING, ok, pairs, refuse

PROGRAM = "tree_solver"
INPUT, OUTPUT = "pyramid.in", "pyramid.out"

BIG = (0, 2**20 - 1) + (0, 2**19 - 1) * 4097

CASES = [
    # Answers: the count, a line break, the indices in joining order each
    # followed by a space, and a final line break.
    ok("five intervals", pairs(3, 4, 1, 2, 2, 2, 5, 8, 4, 6), b"2\n4 1 \n"),
    ok("three intervals", pairs(1, 3, 4, 7, 2, 5), b"2\n2 1 \n"),
    ok("one per line", b"3\n1\n3\n4\n7\n2\n5\n", b"2\n2 1 \n"),
    ok("all on one line, tabs and CR", b"3\t1 3\r\n4 7 2\t5", b"2\n2 1 \n"),
    ok("tokens after the last pair stay unread", b"3 1 3 4 7 2 5 9 9 junk -", b"2\n2 1 \n"),
    ok("n = 1", pairs(3, 4), b"0\n\n"),
    ok("n = 0", b"0\n", b"0\n\n"),
    ok("n = 0 with stray tokens after it", b"0 junk", b"0\n\n"),
    ok("touching at both ends joins", pairs(1, 2, 5, 6, 2, 5), b"2\n2 1 \n"),
    ok("M a power of two", pairs(1, 1, 1, 1), b"1\n1 \n"),
    ok("shared coordinate is M", pairs(0, 2, 2, 2), b"1\n1 \n"),
    ok("skipped for good", pairs(5, 6, 0, 1, 4, 5), b"1\n1 \n"),
    ok("one pass only", pairs(4, 9, 8, 10, 1, 5), b"1\n1 \n"),
    ok("meeting a later member", pairs(1, 5, 5, 8, 8, 9), b"2\n2 1 \n"),
    ok("disjoint", pairs(1, 2, 3, 4), b"0\n\n"),
    ok("seed wholly below 0", pairs(0, 3, -5, -1), b"0\n\n"),
    ok("part below 0 is ignored", pairs(-3, 0, 0, 4), b"1\n1 \n"),
    ok("interval wholly below 0 never joins", pairs(-9, -2, 0, 4), b"0\n\n"),
    ok("signs and leading zeros", b"2 +0001 +2 -0 0002", b"1\n1 \n"),
    ok("large coordinates", pairs(0, 5, 2**22 - 1, 2**22 - 1, 7, 2**22 - 1), b"1\n2 \n"),
    ok("64-bit sums", pairs(*BIG),
       b"4097\n" + " ".join(str(i) for i in range(4097, 0, -1)).encode() + b" \n"),
    ok("stale output is replaced", pairs(3, 4), b"0\n\n", stale=b"x" * 10000),

    # Refusals: one line on stderr, exit status 1, an empty pyramid.out.
    refuse("missing input", MISSING, "cannot open", stale=None),
    refuse("input is a directory", DIRECTORY, "directory"),
    refuse("empty file", b"", "count of intervals is missing"),
    refuse("only white space", b" \n\t\r\n", "count of intervals is missing"),
    refuse("count is not a number", b"three 1 2", "not a decimal integer"),
    refuse("count with trailing letters", b"3x 1 2", "not a decimal integer"),
    refuse("count above the 32-bit range", b"2147483648 1 2", "not a decimal integer"),
    refuse("count below the 32-bit range", b"-2147483649 1 2", "not a decimal integer"),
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
