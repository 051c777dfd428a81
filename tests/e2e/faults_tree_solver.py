# Fault injection for tree_solver: broken files on both sides, values at and
# just past the limits of what it reads and stores, limits on the run, and the
# faults every program shares (fault_rows.py).  The cases its own
# table (tree_solver.py) already has are not repeated here.
from resource import RLIMIT_AS

from e2e import DIRECTORY, FULL, MISSING, ok, pairs, refuse
from fault_rows import SMALL_STACK, shared_rows

PROGRAM = "tree_solver"
INPUT, OUTPUT = "pyramid.in", "pyramid.out"

INT_MIN = -2**31
# 4097 intervals that all join: an answer of about 20 kB.
LONG = (0, 2**20 - 1) + (0, 2**19 - 1) * 4097
THREE = pairs(1, 3, 4, 7, 2, 5)
GIB = 1 << 30
MIB = 1 << 20
# Two intervals far apart: the tree for coordinates up to 2^29 - 1 reserves
# 12 * (2^30 + 1) bytes, and the run writes a few hundred pages of it.
SPARSE = b"2\n0 1\n536870911 536870911\n"
TREE_2_29 = 12 * (2**30 + 1)
# 50000 copies of one interval over a tree of 2^30 coordinates: one visiting
# set, however many copies, so the run writes under 1 MB.
COPIES = pairs(*(5, 2**30 - 7) * 50000)
# Trees of tens of gigabytes, of which a run writes a few pages.
HUGE_TREE = ("a sanitizer build marks the shadow of a freed block: gigabytes of writes and "
             "most of a minute for a tree of tens of gigabytes")

CASES = [
    # /dev/full reads as endless NUL bytes: the count is not a number.
    refuse("input is an endless device", FULL, "not a decimal integer", timeout=10),
    # Both files broken: the input is named, and nothing is written.
    refuse("missing input, output a directory", MISSING, "cannot open",
           output=DIRECTORY, stale=None),
    refuse("input a directory, output on a full disk", DIRECTORY, "directory",
           output=FULL),
    # The first flush already fails; the run must not report success.
    refuse("long answer on a full disk", pairs(*LONG), "cannot write",
           file="pyramid.out", output=FULL),

    # Values at the edge of the signed 32-bit range.
    ok("first value at the 32-bit minimum", pairs(INT_MIN, 0, 0, 0), b"1\n1 \n"),
    ok("interval at the 32-bit minimum never joins", pairs(INT_MIN, INT_MIN, 0, 1),
       b"0\n\n"),
    ok("seed at the 32-bit minimum", pairs(0, 1, INT_MIN, INT_MIN), b"0\n\n"),
    refuse("first value below the 32-bit range", b"1 -2147483649 0",
           "interval 1: the first value is not a decimal integer"),

    # The largest count in a file that holds few pairs is refused at once,
    # without reserving room for 2^31 - 1 intervals.
    refuse("largest count, a thousand pairs", pairs(*(1, 2) * 1000, count=2**31 - 1),
           "interval 1001: the first value is missing", timeout=10),

    # No large buffer on the stack.
    ok("64 KiB of stack", pairs(*LONG),
       b"4097\n" + " ".join(str(i) for i in range(4097, 0, -1)).encode() + b" \n",
       limits=SMALL_STACK),

    # The reserve for as many pairs as the file could hold (about 80 MB here)
    # does not fit the address-space limit; it is only an aid, and the file's
    # own fault is reported.
    refuse("largest count, then white space past the address-space limit",
           b"2147483647" + b" " * (40 * MIB), "interval 1: the first value is missing",
           limits={RLIMIT_AS: 64 * MIB}),

    # A large tree costs memory only for the pages a run writes: a few
    # intervals far apart, or many copies of one, are answered however large
    # their tree ...
    ok("large tree, few pages written", SPARSE, b"0\n\n", unsanitized=HUGE_TREE),
    ok("large tree, many copies of one interval", COPIES,
       b"49999\n" + " ".join(str(i) for i in range(49999, 0, -1)).encode() + b" \n",
       unsanitized=HUGE_TREE),
    # ... and a tree that cannot be allocated (an address-space limit counts
    # what is reserved: the whole tree) is refused with what it needs.
    refuse("tree reserving more than the address-space limit", SPARSE,
           f"the coverage tree for coordinates 0 to 536870911 needs {TREE_2_29} bytes of "
           "memory, which cannot be allocated", limits={RLIMIT_AS: GIB}),
]

# A tree whose two arrays (2 MiB and 1 MiB) are mapped from the kernel, not
# taken from calloc: the run makes three allocations, the list of intervals
# and the two arrays.  A mapping that fails has calloc stand in; when calloc
# fails too, the tree is refused with what it needs.
MAPPED = b"1\n0 131071\n"
MAPPED_REFUSAL = ("the coverage tree for coordinates 0 to 131071 needs 3145740 bytes of memory, "
                  "which cannot be allocated")
CASES += [
    ok("the sums' mapping fails, calloc stands in", MAPPED, b"0\n\n", fail_allocation=2),
    ok("the pending adds' mapping fails, calloc stands in", MAPPED, b"0\n\n", fail_allocation=3),
    refuse("the sums cannot be allocated", MAPPED, MAPPED_REFUSAL, fail_allocations_from=2),
    refuse("the pending adds cannot be allocated", MAPPED, MAPPED_REFUSAL,
           fail_allocations_from=3),
    ok("allocations from 4 on fail, after the mapped tree's", MAPPED, b"0\n\n",
       fail_allocations_from=4, most_allocations=3),
]

CASES += shared_rows(INPUT, OUTPUT, THREE, b"2\n2 1 \n", allocations=4)
