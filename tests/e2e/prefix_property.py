#!/usr/bin/env python3
"""prefix_solver against a brute-force reading of its definition.

The answer at position j of the line is the largest odd length 2k + 1,
k <= min(j, n - 1 - j), for which line[j - k, j + k] equals the prefix of the
same length; 0 when there is none.  The line is the file's bytes up to the
first line feed, less a carriage return standing right before it.

Inputs: every string over {a, b} up to length 9, every string over {a, b, c}
up to length 6, and seeded random files mixing CR, LF, NUL and bytes above 127.

usage: PYTHONPATH=tools tests/e2e/prefix_property.py --bin-dir DIR
"""

import argparse
import itertools
import os
import random
import sys

import scratch_run

# The reading of the first line and the brute-force answers are the project's
# model of prefix_solver (tools/models.py, on PYTHONPATH under ctest).
from models import prefix_solver as expected_outcome


def inputs():
    for alphabet, longest in ((b"ab", 9), (b"abc", 6)):
        for n in range(1, longest + 1):
            for letters in itertools.product(alphabet, repeat=n):
                yield bytes(letters)
    rng = random.Random(20240613)
    for case in range(300):
        # Small alphabets make long prefix matches common; the odd rare byte
        # (LF, CR, NUL, 0xFF) lands anywhere, the end of the file included.
        alphabet = rng.choice([b"a\r", b"a\0", b"ab\r\0", b"\0\r\xff"])
        n = rng.choice([rng.randint(1, 40), rng.randint(40, 400)])
        data = bytearray(rng.choice(alphabet) for _ in range(n))
        for _ in range(rng.randint(0, 3)):
            data[rng.randrange(n)] = rng.choice(b"\n\r\0\xff")
        if case % 3 == 0:
            data += rng.choice([b"\n", b"\r\n", b"\r", b"\r\r\n"])
        yield bytes(data)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    args = parser.parse_args()
    binary = os.path.join(os.path.abspath(args.bin_dir), "prefix_solver")

    failed = total = 0
    for data in inputs():
        total += 1
        done = scratch_run.run(binary, {"army.in": data}, "army.out")
        expect = expected_outcome(data).output
        if done.status != 0 or done.stdout or done.stderr or done.output != expect:
            failed += 1
            if failed <= 10:
                print(f"FAIL input {data!r}: {done.describe()}")
                print(f"     got {done.output!r}, expected {expect!r}")
    print(f"{total - failed} of {total} inputs agree with the brute force")
    return 1 if failed or total == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
