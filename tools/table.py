"""Text tables for the tools' reports: columns as wide as their widest cell.

    render(["program", "runs"], [["tree_solver", 12]], right={1})
    == "program      runs\ntree_solver    12\n"

Cells are turned into text with str().  Columns whose index is in `right` are
aligned right, the others left.  markdown=True draws a Markdown table (pipes
and a rule under the header) instead of columns split by `gap`; plain rows
carry no trailing blanks.  A row that is RULE draws dashes under every
column but the last, to set summary rows apart (plain tables only).
`paint(text, row, column)`, when given, may colour each padded cell of a
plain table (row 0 is the header, row k the k-th of `rows`, RULE rows
counted); widths are those of the plain text.
"""
from typing import Callable, Collection, Optional, Sequence

RULE = None


def render(header: Sequence, rows: Sequence[Sequence], right: Collection[int] = (),
           markdown: bool = False, gap: str = "  ",
           paint: Optional[Callable[[str, int, int], str]] = None) -> str:
    lines = [[str(cell) for cell in header]] + \
        [RULE if row is RULE else [str(cell) for cell in row] for row in rows]
    cells = [line for line in lines if line is not RULE]
    columns = max(len(line) for line in cells)
    for line in cells:
        line.extend([""] * (columns - len(line)))
    widths = [max(len(line[k]) for line in cells) for k in range(columns)]
    if markdown:
        widths = [max(w, 3) for w in widths]

    def fit(line):
        return [cell.rjust(w) if k in right else cell.ljust(w)
                for k, (cell, w) in enumerate(zip(line, widths))]

    out = []
    for i, line in enumerate(lines):
        if line is RULE:
            out.append(gap.join("-" * w for w in widths[:-1]))
        elif markdown:
            out.append("| " + " | ".join(fit(line)) + " |")
            if i == 0:
                out.append("|" + "|".join("-" * (w + 2) for w in widths) + "|")
        else:
            cells_out = fit(line)
            if paint is not None:
                # The last cell's padding goes first, as rstrip would take it.
                cells_out[-1] = cells_out[-1].rstrip()
                cells_out = [paint(text, i, k) for k, text in enumerate(cells_out)]
            out.append(gap.join(cells_out).rstrip())
    return "\n".join(out) + "\n"


def run_note() -> str:
    """When and where a run was made, for a results file: the UTC time, the
    cores and the load average at that moment."""
    import datetime
    import os
    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    try:
        with open("/proc/loadavg") as f:
            load = " ".join(f.read().split()[:3])
    except OSError:
        load = "unknown"
    return f"{when}, {os.cpu_count()} cores, load average {load}"
