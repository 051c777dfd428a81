# Fault injection for pairwise_solver: broken files on both sides and counts
# at the 32-bit limits.  The cases its own table (pairwise_solver.py) already
# has are not repeated here.
from e2e import DIRECTORY, FULL, ok, refuse

PROGRAM = "pairwise_solver"
INPUT, OUTPUT = "pyramid.in", "pyramid.out"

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
]


def _usable_bytes() -> int:
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) * 1024
    return 0


# firsts, seconds and a group of n elements, 4 bytes each.
HUGE_COUNT = 2**31 - 1
HUGE_NEED = 12 * HUGE_COUNT

if _usable_bytes() < HUGE_NEED:
    CASES.append(refuse("count larger than this machine's memory",
                        f"{HUGE_COUNT} 1 2 3 4".encode(),
                        f"needs {HUGE_NEED} bytes of memory", timeout=10.0))
