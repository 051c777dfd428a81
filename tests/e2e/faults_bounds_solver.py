# Fault injection for bounds_solver: broken files on both sides, counts at the
# limits of its fixed arrays, a stack limit, and the faults every program
# shares (fault_rows.py).  The cases its own table (bounds_solver.py)
# already has are not repeated here.
from e2e import DIRECTORY, FULL, ok, pairs, refuse
from fault_rows import SMALL_STACK, shared_rows

PROGRAM = "bounds_solver"
INPUT, OUTPUT = "pyramid.in", "pyramid.out"

THREE = pairs(1, 3, 4, 7, 2, 5)
# 3000 intervals that all join the seed [0, 2]: an answer of about 14 kB.
MANY = pairs(*(1, 2) * 2999, 0, 2)

CASES = [
    # /dev/full reads as endless NUL bytes: the count is not a number.
    refuse("input is an endless device", FULL, "not a decimal integer", timeout=10),
    refuse("input a directory, output on a full disk", DIRECTORY, "directory",
           output=FULL),

    # The largest count the arrays hold, in a file of one pair: every slot
    # after it reads as 0, so the seed is [0, 0].
    ok("largest count, one pair", b"100004 -5 3", b"1\n1 ", timeout=10),
    ok("largest count, no pairs", b"100004", b"0\n", timeout=10),
    refuse("count at the 32-bit minimum", b"-2147483648 1 2", "-2147483648, is negative"),

    # No large buffer on the stack.
    ok("64 KiB of stack", MANY, b"2999\n" + b"".join(b"%d " % i for i in range(1, 3000)),
       limits=SMALL_STACK),
]

CASES += shared_rows(INPUT, OUTPUT, THREE, b"2\n1 2 ", allocations=2)
