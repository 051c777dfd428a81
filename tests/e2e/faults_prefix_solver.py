# Fault injection for prefix_solver: broken files on both sides.  The cases
# its own table (prefix_solver.py) already has are not repeated here.
from e2e import DIRECTORY, FULL, MISSING, refuse

PROGRAM = "prefix_solver"
INPUT, OUTPUT = "army.in", "army.out"

CASES = [
    # /dev/full reads as endless NUL bytes, one line that never ends: refused
    # once it is longer than any line the tables can answer, never read on.
    refuse("input is an endless device", FULL, "more than 2147483647 bytes", timeout=300),
    refuse("input a directory, output on a full disk", DIRECTORY, "directory",
           output=FULL),
    refuse("missing input, output a directory", MISSING, "cannot open",
           output=DIRECTORY, stale=None),
]
