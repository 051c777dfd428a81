#!/usr/bin/env python3
"""Differential test: pairwise_solver against tree_solver on random inputs.

On inputs with first <= second in every pair, both programs list the same
intervals in the same order, so their files differ only in tree_solver's final
line break.  Inputs are drawn with a fixed seed; coordinate ranges go from a
handful of values (many shared ends) to 65535; tree_solver's memory grows
with the largest coordinate, so larger ones would only cost time.

usage: pairwise_vs_tree.py --bin-dir DIR [--cases N] [--seed S]
"""

import argparse
import os
import random
import sys

import scratch_run

# (largest coordinate, longest interval) for each kind of input.
SHAPES = [(5, 2), (12, 4), (40, 3), (1000, 200), (2**16 - 1, 2**13)]


def random_input(rng: random.Random) -> bytes:
    n = rng.choice([0, 1, 2, 3, 5, 10, 40, 200])
    top, longest = rng.choice(SHAPES)
    values = [str(n)]
    for _ in range(n):
        first = rng.randint(0, top)
        second = min(top, first + rng.randint(0, longest))
        values.append(f"{first} {second}")
    return ("\n".join(values) + "\n").encode()


def run(binary: str, data: bytes) -> bytes:
    """The answer of a clean run in a fresh folder; anything else raises."""
    r = scratch_run.run(binary, {"pyramid.in": data}, "pyramid.out", timeout=60)
    if r.status != 0 or r.stdout or r.stderr or r.output is None:
        raise RuntimeError(f"{os.path.basename(binary)}: {r.describe()}")
    return r.output


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--cases", type=int, default=200)
    parser.add_argument("--seed", type=int, default=20240401)
    args = parser.parse_args()
    pairwise = os.path.join(os.path.abspath(args.bin_dir), "pairwise_solver")
    tree = os.path.join(os.path.abspath(args.bin_dir), "tree_solver")

    rng = random.Random(args.seed)
    failed = 0
    joined = 0
    for case in range(args.cases):
        data = random_input(rng)
        try:
            got = run(pairwise, data)
            want = run(tree, data)
        except RuntimeError as error:
            failed += 1
            print(f"FAIL case {case}: {error}\n     input {data!r}")
            continue
        if want != got + b"\n":
            failed += 1
            print(f"FAIL case {case}: pairwise_solver wrote {got!r}, "
                  f"tree_solver {want!r}\n     input {data!r}")
        joined += int(got.split(b"\n", 1)[0] or b"0")
    print(f"{args.cases - failed} of {args.cases} inputs agree "
          f"({joined} intervals joined in all)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
