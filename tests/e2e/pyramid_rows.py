"""Rows the three pyramid tables share: one list of inputs with the indices
that join the group, in joining order, rendered in each solver's layout.

bounds_solver does not take an interval that starts exactly at the group's
upper end; a row where that happens carries bounds_solver's own indices.  A
row whose input the solvers read differently (pairwise_solver reads unsigned
coordinates) names the solvers it holds for.
"""

from dataclasses import dataclass, field
from typing import Optional, Tuple

import models
from e2e import DIRECTORY, MISSING, ok, pairs, refuse

PROGRAMS = tuple(models.LAYOUTS)


@dataclass
class Row:
    name: str
    input: bytes
    joined: Tuple[int, ...]
    bounds: Optional[Tuple[int, ...]] = None  # bounds_solver's, where it differs
    only: Tuple[str, ...] = PROGRAMS
    kw: dict = field(default_factory=dict)


def _large() -> Tuple[bytes, Tuple[int, ...]]:
    """30001 intervals inside the seed [0, 10], every thousandth one [20, 21]
    outside it: an answer of about 170 KB, several 64 KiB blocks."""
    n = 30001
    values = []
    for i in range(1, n):
        values += [20, 21] if i % 1000 == 0 else [i % 10, i % 10 + 1]
    values += [0, 10]
    return pairs(*values), tuple(i for i in range(n - 1, 0, -1) if i % 1000)


LARGE_INPUT, LARGE_JOINED = _large()

ROWS = [
    Row("five intervals", pairs(3, 4, 1, 2, 2, 2, 5, 8, 4, 6), (4, 1)),
    Row("three intervals", pairs(1, 3, 4, 7, 2, 5), (2, 1)),
    Row("one per line", b"3\n1\n3\n4\n7\n2\n5\n", (2, 1)),
    Row("all on one line, tabs and CR", b"3\t1 3\r\n4 7 2\t5", (2, 1)),
    Row("tokens after the last pair stay unread", b"3 1 3 4 7 2 5 9 -9 junk -", (2, 1)),
    Row("n = 0", b"0\n", ()),
    Row("n = 0 with stray tokens after it", b"0 junk -1", ()),
    Row("n = 0 written -0", b"-0", ()),
    Row("n = 1", pairs(3, 4), ()),
    Row("count with a plus sign", b"+2 1 2 2 3", (1,)),
    Row("disjoint", pairs(1, 2, 3, 4), ()),
    Row("touching at the seed's lower end", pairs(1, 2, 2, 3), (1,)),
    Row("touching at the seed's upper end", pairs(3, 4, 1, 3), (1,), bounds=()),
    Row("touching at both ends", pairs(1, 2, 5, 6, 2, 5), (2, 1), bounds=(1,)),
    Row("seed inside the interval", pairs(1, 5, 2, 3), (1,)),
    Row("interval inside the seed", pairs(2, 3, 1, 5), (1,)),
    Row("the same single coordinate", pairs(1, 1, 1, 1), (1,), bounds=()),
    Row("shared coordinate is the seed's only one", pairs(0, 2, 2, 2), (1,)),
    Row("skipped for good", pairs(5, 6, 0, 1, 4, 5), (1,), bounds=()),
    Row("one pass only", pairs(4, 9, 8, 10, 1, 5), (1,)),
    Row("meeting a later member", pairs(1, 5, 5, 8, 8, 9), (2, 1)),
    Row("order and trailing space", pairs(2, 4, 6, 9, 5, 6, 4, 7), (3, 2, 1)),
    Row("answer of several 64 KiB blocks", LARGE_INPUT, LARGE_JOINED),
    Row("stale output is replaced", pairs(3, 4), (), kw={"stale": b"x" * 10000}),
    # pairwise_solver cannot read "-0" as a coordinate.
    Row("signs and leading zeros", b"2 +0001 +2 -0 0002", (1,),
        only=("tree_solver", "bounds_solver")),
]


# Inputs every pyramid solver refuses alike: one line on stderr, exit status
# 1, an empty pyramid.out.
REFUSALS = [
    refuse("missing input", MISSING, "cannot open", stale=None),
    refuse("input is a directory", DIRECTORY, "directory"),
    refuse("empty file", b"", "count of intervals is missing"),
    refuse("only white space", b" \n\t\r\n", "count of intervals is missing"),
    refuse("count is not a number", b"three 1 2", "not a decimal integer"),
    refuse("count above the 32-bit range", b"2147483648 1 2", "not a decimal integer"),
    refuse("count below the 32-bit range", b"-2147483649 1 2", "not a decimal integer"),
]


def pyramid_rows(program: str) -> list:
    """The shared rows as `program`'s cases, the shared refusals last."""
    cases = []
    for row in ROWS:
        if program not in row.only:
            continue
        joined = row.bounds if program == "bounds_solver" and row.bounds is not None \
            else row.joined
        cases.append(ok(row.name, row.input, models.pyramid_output(program, list(joined)),
                        **row.kw))
    return cases + REFUSALS
