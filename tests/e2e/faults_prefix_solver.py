# Fault injection for prefix_solver: broken files on both sides, the rules
# for the line (at most 2^31 - 1 bytes; its 9 bytes of memory per byte
# allocated or refused) under limits the rows set themselves, and the faults
# every program shares (fault_rows.py).  The cases its own table
# (prefix_solver.py) already has are not repeated here.
from resource import RLIMIT_AS, RLIMIT_DATA

from e2e import DIRECTORY, FULL, MISSING, Sparse, ok, refuse
from fault_rows import SMALL_STACK, shared_rows

PROGRAM = "prefix_solver"
INPUT, OUTPUT = "army.in", "army.out"

GIB = 1 << 30
MIB = 1 << 20


def equal_bytes(n: int) -> bytes:
    """The answer for a line of n equal bytes."""
    return " ".join(str(2 * min(j, n - 1 - j) + 1) for j in range(n)).encode() + b"\n"


CASES = [
    refuse("input a directory, output on a full disk", DIRECTORY, "directory",
           output=FULL),
    refuse("missing input, output a directory", MISSING, "cannot open",
           output=DIRECTORY, stale=None),

    # /dev/full reads as endless NUL bytes, one line that never ends: refused
    # once memory runs out for it, never read on.
    refuse("input is an endless device", FULL, "memory ran out with",
           limits={RLIMIT_AS: 256 * MIB}, timeout=60),
    # A line one byte longer than 2^31 - 1 with room to spare: about 2 GiB are
    # read before the refusal.
    refuse("line longer than 2^31 - 1 bytes", Sparse(2**31),
           "the first line holds more than 2147483647 bytes, more than this program can answer",
           timeout=300),

    # A 1.2 GB line under an address-space limit of 1 GiB: the reserve for the
    # whole file is refused, and the line is refused with what it needs once
    # it can grow no more.
    refuse("line over the address-space limit", Sparse(1288490188),
           "memory ran out with", limits={RLIMIT_AS: GIB}),
    # ... and a short first line in a file larger than the limit is answered:
    # what the line may reserve is only an aid.
    ok("short line in a file larger than the address-space limit",
       Sparse(300_000_000, b"ab\n"), b"1 0\n", limits={RLIMIT_AS: 200 * MIB}),
    # Allocations that fail under a data limit: for the line while it is read,
    # and for its tables.
    refuse("memory runs out while the line is read", Sparse(100_000_000),
           "memory ran out with", limits={RLIMIT_DATA: 64 * MIB}),
    refuse("tables cannot be allocated", b"ab" * 5_000_000,
           "the tables for a line of 10000000 bytes need 80000000 bytes of memory, which "
           "cannot be allocated", limits={RLIMIT_DATA: 64 * MIB}),

    # No large buffer on the stack: 40000 equal bytes give about 200 KB of
    # answers, several output blocks.
    ok("64 KiB of stack", b"a" * 40000 + b"\n", equal_bytes(40000), limits=SMALL_STACK),
]

# Three allocations: the line, reserved to the file's size, and its two tables.
CASES += shared_rows(INPUT, OUTPUT, b"abc\n", b"1 3 0\n", allocations=3)
