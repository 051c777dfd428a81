#!/usr/bin/env python3
"""bounds_solver against tree_solver on seeded random pyramid inputs.

tree_solver takes an interval that shares a coordinate with a member;
bounds_solver takes one with first < hi and second >= lo, where [lo, hi] is
the group's range.  With first <= second in every pair the group's range is
the union of its members, so the two tests differ only for an interval whose
first value equals hi, which is some member's second value.

  * On inputs where no interval's first value equals another interval's
    second value, both list the same intervals, tree_solver in descending
    order with a final line break and bounds_solver in ascending order
    without one.
  * On inputs without that restriction, both agree up to the first interval
    they decide differently; that interval is listed by tree_solver only, and
    its first value is the greatest second value in the group at its turn.
    Such divergences must actually occur.

usage: bounds_vs_tree.py --bin-dir DIR
"""

import argparse
import os
import random
import sys

import scratch_run

SEED = 20240605


def run(binary: str, data: bytes) -> bytes:
    """The answer of a clean run in a fresh folder; anything else raises."""
    r = scratch_run.run(binary, {"pyramid.in": data}, "pyramid.out", timeout=60)
    if r.status != 0 or r.stdout or r.stderr or r.output is None:
        raise AssertionError(f"{os.path.basename(binary)}: {r.describe()}")
    return r.output


def parse(out: bytes, final_line_break: bool) -> list:
    """The listed indices, in file order, after checking the layout."""
    head, sep, rest = out.partition(b"\n")
    assert sep, f"no line break after the count: {out[:100]!r}"
    if final_line_break:
        assert rest.endswith(b"\n"), f"no final line break: {out[-100:]!r}"
        rest = rest[:-1]
    assert not rest or rest.endswith(b" "), f"no space after the last index: {out[-100:]!r}"
    indices = [int(t) for t in rest.split(b" ")[:-1]] if rest else []
    assert rest == b"".join(b"%d " % i for i in indices), f"bad index list: {rest[:100]!r}"
    assert head == str(len(indices)).encode(), f"count {head!r} for {len(indices)} indices"
    return indices


def encode(intervals: list) -> bytes:
    return (f"{len(intervals)}\n" +
            "".join(f"{f} {s}\n" for f, s in intervals)).encode()


def random_intervals(rng: random.Random, restricted: bool) -> list:
    n = rng.choice([1, 2, 3, 5, 10, 40, 200, 1000])
    # tree_solver's memory grows with the largest coordinate; 10^6 is cheap.
    span = rng.choice([4, 20, 100, 10**4, 10**6])
    width = rng.choice([0, 1, 3, span // 10 + 1, span])
    firsts, seconds, intervals = set(), set(), []
    # Small spans can run out of admissible pairs; n then ends up smaller.
    for _ in range(100 * n):
        if len(intervals) == n:
            break
        f = rng.randint(0, span)
        s = min(span, f + rng.randint(0, width))
        if restricted and (f in seconds or s in firsts):
            continue
        firsts.add(f)
        seconds.add(s)
        intervals.append((f, s))
    return intervals


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--cases", type=int, default=200)
    args = parser.parse_args()
    bounds = os.path.join(os.path.abspath(args.bin_dir), "bounds_solver")
    tree = os.path.join(os.path.abspath(args.bin_dir), "tree_solver")
    rng = random.Random(SEED)

    # A fixed divergence: [1, 3] seeds the group and [3, 4] starts at its
    # upper end 3, so only tree_solver takes interval 1.
    fixed = [(3, 4), (1, 3)]
    cases = [(False, fixed)]
    for k in range(args.cases):
        cases.append((k % 2 == 0, random_intervals(rng, k % 2 == 0)))

    failures = agreeing = diverging = 0
    for number, (restricted, intervals) in enumerate(cases):
        data = encode(intervals)
        try:
            by_tree = parse(run(tree, data), final_line_break=True)
            by_bounds = parse(run(bounds, data), final_line_break=False)
            assert by_tree == sorted(by_tree, reverse=True), "tree_solver not descending"
            assert by_bounds == sorted(by_bounds), "bounds_solver not ascending"
            joined_tree = sorted(by_tree, reverse=True)
            joined_bounds = sorted(by_bounds, reverse=True)
            if restricted or joined_tree == joined_bounds:
                assert joined_tree == joined_bounds, (
                    f"tree_solver lists {joined_tree[:20]}, "
                    f"bounds_solver {joined_bounds[:20]}")
                agreeing += 1
                continue
            # The first interval, in scan order, that only one lists.
            n = len(intervals)
            hi = intervals[n - 1][1]
            diverged = None
            for i in range(n - 1, 0, -1):
                if (i in joined_tree) != (i in joined_bounds):
                    diverged = i
                    break
                if i in joined_bounds:
                    hi = max(hi, intervals[i - 1][1])
            assert diverged in by_tree, (
                f"interval {diverged} is listed by bounds_solver only")
            assert intervals[diverged - 1][0] == hi, (
                f"interval {diverged} = {intervals[diverged - 1]} diverges, but the "
                f"group's upper end at its turn is {hi}")
            diverging += 1
        except AssertionError as error:
            failures += 1
            kind = "restricted" if restricted else "unrestricted"
            print(f"FAIL case {number} ({kind}, n = {len(intervals)}): {error}")
            if len(data) <= 300:
                print(f"     pyramid.in: {data!r}")

    print(f"{agreeing} cases agree, {diverging} diverge at an interval starting at the "
          f"group's upper end, {failures} failed")
    if diverging == 0:
        print("FAIL no case diverged: the upper-end rule went untested")
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
