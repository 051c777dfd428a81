# Fault injection for pairwise_solver: broken files on both sides, counts at
# the 32-bit limits, limits on the run, and the faults every program shares
# (fault_rows.py).  The cases its own table (pairwise_solver.py) already
# has are not repeated here.
from resource import RLIMIT_AS

from e2e import DIRECTORY, FULL, ok, pairs, refuse
from fault_rows import SMALL_STACK, shared_rows

PROGRAM = "pairwise_solver"
INPUT, OUTPUT = "pyramid.in", "pyramid.out"

THREE = pairs(1, 3, 4, 7, 2, 5)
# firsts, seconds and a group of n elements, 4 bytes each.
HUGE_COUNT = 2**31 - 1
HUGE_NEED = 12 * HUGE_COUNT
GIB = 1 << 30
# 3000 intervals that all join the seed [0, 2]: an answer of about 14 kB.
MANY = pairs(*(1, 2) * 2999, 0, 2)

CASES = [
    # /dev/full reads as endless NUL bytes: the count is not a number.
    refuse("input is an endless device", FULL, "not a decimal integer", timeout=10),
    refuse("input a directory, output on a full disk", DIRECTORY, "directory",
           output=FULL),
    # A count of 4294967295 would fit the unsigned coordinates, not the count.
    refuse("count at the unsigned 32-bit limit", b"4294967295 1 2",
           "not a decimal integer"),
    # The file ends after two pairs, so the seed is [0, 0]: interval 2 [0, 0]
    # meets it, interval 1 [4294967295, 4294967295] meets neither.
    ok("largest coordinates, then the file ends", b"3 4294967295 4294967295 0 0", b"1\n2 ",
       timeout=10),

    # No large buffer on the stack.
    ok("64 KiB of stack", MANY,
       b"2999\n" + b"".join(b"%d " % i for i in range(2999, 0, -1)), limits=SMALL_STACK),

    # A count whose vectors do not fit an address-space limit is refused with
    # what they need, before a value is read.
    refuse("count larger than the address-space limit", f"{HUGE_COUNT} 1 2 3 4".encode(),
           f"a count of {HUGE_COUNT} intervals needs {HUGE_NEED} bytes of memory, which cannot "
           "be allocated", limits={RLIMIT_AS: GIB}, timeout=10.0),
]

CASES += shared_rows(INPUT, OUTPUT, THREE, b"2\n2 1 ", allocations=3)
