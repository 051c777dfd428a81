"""Text tables for the tools' reports: columns as wide as their widest cell.

    render(["program", "runs"], [["tree_solver", 12]], right={1})
    == "program      runs\ntree_solver    12\n"

Cells are turned into text with str().  Columns whose index is in `right` are
aligned right, the others left.  markdown=True draws a Markdown table (pipes
and a rule under the header) instead of columns split by `gap`; plain rows
carry no trailing blanks.
"""
from typing import Collection, Sequence


def render(header: Sequence, rows: Sequence[Sequence], right: Collection[int] = (),
           markdown: bool = False, gap: str = "  ") -> str:
    lines = [[str(cell) for cell in header]] + [[str(cell) for cell in row] for row in rows]
    columns = max(len(line) for line in lines)
    for line in lines:
        line.extend([""] * (columns - len(line)))
    widths = [max(len(line[k]) for line in lines) for k in range(columns)]
    if markdown:
        widths = [max(w, 3) for w in widths]

    def fit(line):
        return [cell.rjust(w) if k in right else cell.ljust(w)
                for k, (cell, w) in enumerate(zip(line, widths))]

    out = []
    for i, line in enumerate(lines):
        if markdown:
            out.append("| " + " | ".join(fit(line)) + " |")
            if i == 0:
                out.append("|" + "|".join("-" * (w + 2) for w in widths) + "|")
        else:
            out.append(gap.join(fit(line)).rstrip())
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
