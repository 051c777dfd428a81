# Fault injection for prefix_solver: broken files on both sides, the two rules
# for the line (at most 2^31 - 1 bytes; 9 bytes of memory per byte, within
# what the process may use) under limits the rows set themselves, and the
# faults every program shares (fault_rows.py).  The cases its own table
# (prefix_solver.py) already has are not repeated here.
from resource import RLIMIT_AS, RLIMIT_DATA

from e2e import DIRECTORY, FULL, MISSING, Group, Sparse, ok, refuse
from fault_rows import SMALL_STACK, shared_rows

PROGRAM = "prefix_solver"
INPUT, OUTPUT = "army.in", "army.out"

GIB = 1 << 30
MIB = 1 << 20
# Room for a line of 1000 bytes and its tables, and not one byte more.
ROOM_1000 = Group(9 * 1000 + 8)


def equal_bytes(n: int) -> bytes:
    """The answer for a line of n equal bytes."""
    return " ".join(str(2 * min(j, n - 1 - j) + 1) for j in range(n)).encode() + b"\n"


CASES = [
    refuse("input a directory, output on a full disk", DIRECTORY, "directory",
           output=FULL),
    refuse("missing input, output a directory", MISSING, "cannot open",
           output=DIRECTORY, stale=None),

    # /dev/full reads as endless NUL bytes, one line that never ends: refused
    # once it breaks a rule, never read on.
    refuse("input is an endless device", FULL,
           "the first line holds more than 10000000 bytes; with its tables it needs more "
           "than the 90000000 bytes of memory available", group=Group(90_000_000), timeout=60),
    # A line one byte longer than 2^31 - 1 with room to spare: about 2 GiB are
    # read before the refusal.
    refuse("line longer than 2^31 - 1 bytes", Sparse(2**31),
           "the first line holds more than 2147483647 bytes, more than this program can answer",
           group=Group(64 * GIB, available=64 * GIB), timeout=300),

    # The memory rule at its edge: a limit on the program's group, or on one
    # above it, leaves room for 1000 bytes.
    ok("line that just fits the memory limit", b"a" * 1000 + b"\n", equal_bytes(1000),
       group=ROOM_1000),
    ok("line that just fits, then CR LF", b"a" * 1000 + b"\r\n", equal_bytes(1000),
       group=ROOM_1000),
    refuse("line one byte over the memory limit", b"a" * 1001 + b"\n",
           "the first line holds more than 1000 bytes; with its tables it needs more than "
           "the 9008 bytes of memory available", group=ROOM_1000),
    refuse("line over a v1 limit above the group", b"a" * 1001,
           "the first line holds more than 1000 bytes", group=Group(9008, 1, 1)),

    # An address-space limit is memory the process may use: a 1.2 GB line
    # under 1 GiB is refused with what it needs, after about 120 MB are read.
    refuse("line over the address-space limit", Sparse(1288490188),
           "the first line holds more than 119304647 bytes; with its tables it needs more "
           "than the 1073741824 bytes of memory available", limits={RLIMIT_AS: GIB}),
    # ... and a short first line in a file larger than the limit is answered:
    # what the line may reserve is only an aid.
    ok("short line in a file larger than the address-space limit",
       Sparse(300_000_000, b"ab\n"), b"1 0\n", limits={RLIMIT_AS: 200 * MIB}),
    # Allocations that fail where no limit told in advance (a data limit):
    # for the line while it is read, and for its tables.
    refuse("memory runs out while the line is read", Sparse(100_000_000),
           "memory ran out with", limits={RLIMIT_DATA: 64 * MIB}, group=Group(4 * GIB)),
    refuse("tables cannot be allocated", b"ab" * 5_000_000,
           "the tables for a line of 10000000 bytes need 80000000 bytes of memory, which "
           "cannot be allocated", limits={RLIMIT_DATA: 64 * MIB}, group=Group(4 * GIB)),

    # Memory that runs out as the standard streams get their own buffers (the
    # first allocation of the run): refused, not aborted.
    refuse("memory runs out unsynchronising the streams", b"abc\n",
           "out of memory for the buffers of the standard streams", fail_allocation=1),

    # No large buffer on the stack: 40000 equal bytes give about 200 KB of
    # answers, several output blocks.
    ok("64 KiB of stack", b"a" * 40000 + b"\n", equal_bytes(40000), limits=SMALL_STACK),
]

CASES += shared_rows(INPUT, OUTPUT, b"abc\n", b"1 3 0\n")
