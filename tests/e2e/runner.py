#!/usr/bin/env python3
"""Runs end-to-end case tables (see e2e.py) against built programs.

usage: runner.py --bin-dir DIR TABLE.py [TABLE.py ...] [-k SUBSTRING]
"""

import argparse
import importlib.util
import os
import resource
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import (DIRECTORY, EITHER, FULL, MISSING, Case, HardLink, HeldPipe, Link,  # noqa: E402
                 Sparse)
import scratch_run  # noqa: E402

# The preloaded shims that make reads fail (tests/e2e/read_fault.cpp) and the
# k-th allocation, or every one from the k-th on, fail
# (tests/e2e/alloc_fault.cpp), built beside the programs.
SHIM = "libread_fault.so"
ALLOC_SHIM = "liballoc_fault.so"
# Where the allocation shim writes how many allocations the run made.
ALLOC_REPORT = "allocations"


def _place(path: str, content, scratch: str, held: list) -> None:
    if content is MISSING:
        return
    if content is DIRECTORY:
        os.mkdir(path)
    elif content is FULL:
        os.symlink("/dev/full", path)
    elif isinstance(content, Link):
        os.symlink(content.target, path)
    elif isinstance(content, HardLink):
        os.link(os.path.join(scratch, content.target), path)
    elif isinstance(content, Sparse):
        with open(path, "wb") as f:
            f.write(content.head)
            f.truncate(content.size)
    elif isinstance(content, HeldPipe):
        os.mkfifo(path)
        # Opened for reading and writing, a FIFO opens at once, takes the data
        # into its buffer and never reports an end of file while it is open.
        fd = os.open(path, os.O_RDWR)
        held.append(fd)
        os.write(fd, content.data)
    else:
        with open(path, "wb") as f:
            f.write(content)


_sanitized = {}


def sanitized(binary: str) -> bool:
    if binary not in _sanitized:
        with open(binary, "rb") as f:
            _sanitized[binary] = b"__asan_init" in f.read()
    return _sanitized[binary]


def skip_reason(binary: str, case: Case) -> str:
    """Why the case cannot run here, or "" when it can."""
    if {resource.RLIMIT_AS, resource.RLIMIT_DATA} & case.limits.keys() and sanitized(binary):
        return "a sanitizer build's shadow memory fits no address-space or data limit"
    if case.unsanitized and sanitized(binary):
        return case.unsanitized
    return ""


def _short(data: bytes, limit: int = 300) -> str:
    text = repr(data)
    return text if len(text) <= limit else text[:limit] + f"... ({len(data)} bytes)"


def _child_setup(case: Case):
    """What the child does between fork and exec: the case's resource limits
    and closed descriptors."""
    def setup():
        for limit, value in case.limits.items():
            resource.setrlimit(limit, (value, value))
        for fd in case.closed:
            os.close(fd)
    return setup


def _child_env(binary: str, table, case: Case, where: str) -> dict:
    env = dict(os.environ)
    preload = []
    if case.fail_reads_after is not None:
        preload.append(SHIM)
        env["READ_FAULT_FILE"] = table.INPUT
        env["READ_FAULT_AFTER"] = str(case.fail_reads_after)
    if (case.fail_allocation, case.fail_allocations_from, case.most_allocations) != (None,) * 3:
        preload.append(ALLOC_SHIM)
        env["ALLOC_FAULT_AT"] = str(case.fail_allocation or 0)
        env["ALLOC_FAULT_FROM"] = str(case.fail_allocations_from or 0)
        env["ALLOC_FAULT_REPORT"] = os.path.join(where, ALLOC_REPORT)
    if preload:
        env["LD_PRELOAD"] = ":".join(os.path.join(os.path.dirname(binary), p) for p in preload)
        # A sanitizer runtime wants to come first; the shims only forward.
        env["ASAN_OPTIONS"] = ":".join(
            o for o in (env.get("ASAN_OPTIONS", ""), "verify_asan_link_order=0") if o)
    return env


def run_case(binary: str, table, case: Case) -> list:
    """Returns the list of problems found (empty when the case passes)."""
    problems = []
    held = []
    with tempfile.TemporaryDirectory(prefix="e2e-") as scratch, \
            tempfile.TemporaryDirectory(prefix="e2e-report-") as where:
        in_path = os.path.join(scratch, table.INPUT)
        out_path = os.path.join(scratch, table.OUTPUT)
        placed = [(in_path, case.input)]
        if case.output is not None:
            placed.append((out_path, case.output))
        elif case.stale is not None:
            placed.append((out_path, case.stale))
        placed += [(os.path.join(scratch, name), content) for name, content in case.extra.items()]
        # A hard link needs the file it names in place first.
        for path, content in sorted(placed, key=lambda p: isinstance(p[1], HardLink)):
            _place(path, content, scratch, held)
        try:
            done = scratch_run.run_in(scratch, binary, {}, timeout=case.timeout,
                                      env=_child_env(binary, table, case, where),
                                      preexec=_child_setup(case))
        finally:
            for fd in held:
                os.close(fd)
        if done.timed_out:
            return [f"did not finish within {case.timeout} s of CPU time "
                    f"({scratch_run.WALL_FACTOR * case.timeout:g} s of wall clock)"]

        status = case.status
        if status == EITHER:
            status = done.status if done.status in (0, 1) else 1
        if done.status != status:
            problems.append(f"exit status {done.status}, expected {status}")
        if case.most_allocations is not None:
            try:
                with open(os.path.join(where, ALLOC_REPORT)) as f:
                    made = int(f.read())
                if made > case.most_allocations:
                    problems.append(f"made {made} allocations, more than the "
                                    f"{case.most_allocations} the table covers")
            except (OSError, ValueError) as e:
                problems.append(f"the allocation shim left no count ({e})")
        if done.stdout:
            problems.append(f"wrote to stdout: {_short(done.stdout)}")
        for name, expect in case.after.items():
            with open(os.path.join(scratch, name), "rb") as f:
                now = f.read()
            if now != expect:
                problems.append(f"{name} holds {_short(now)} after the run, "
                                f"expected {_short(expect)}")

        regular = os.path.isfile(out_path) and not os.path.islink(out_path)
        got = None
        if regular:
            with open(out_path, "rb") as f:
                got = f.read()

        if status == 0:
            if done.stderr:
                problems.append(f"wrote to stderr: {_short(done.stderr)}")
            if got is None:
                problems.append(f"{table.OUTPUT} is missing")
            elif got != case.expect:
                problems.append(f"{table.OUTPUT} holds {_short(got)}, "
                                f"expected {_short(case.expect)}")
        elif 2 in case.closed:
            # Nothing can be seen of the message; the files must still be right.
            if done.stderr:
                problems.append(f"wrote to a closed stderr: {_short(done.stderr)}")
            if case.output is None and got:
                problems.append(f"{table.OUTPUT} is not empty: {_short(got)}")
        else:
            err = done.stderr.decode("utf-8", "replace")
            # A case that may end either way may name either file.
            files = ([case.file or table.INPUT] if case.status != EITHER
                     else [table.INPUT, table.OUTPUT])
            prefixes = [f"{table.PROGRAM}: {name}: " for name in files]
            if not err.endswith("\n") or err.count("\n") != 1:
                problems.append(f"stderr is not exactly one line: {_short(done.stderr)}")
            prefix = next((p for p in prefixes if err.startswith(p)), None)
            if prefix is None:
                problems.append(f"stderr {err!r} does not start with "
                                f"{' or '.join(map(repr, prefixes))}")
            elif len(err.strip()) <= len(prefix.strip()):
                problems.append("the message gives no reason")
            if case.says is not None and case.says not in err:
                problems.append(f"stderr {err!r} does not say {case.says!r}")
            if case.output is None:
                if got is None:
                    problems.append(f"{table.OUTPUT} was not created")
                elif got:
                    problems.append(f"{table.OUTPUT} is not empty: {_short(got)}")
    return problems


def load_table(path: str):
    found = importlib.util.spec_from_file_location(
        os.path.splitext(os.path.basename(path))[0], path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("-k", default="", help="run only cases whose name holds this")
    parser.add_argument("tables", nargs="+")
    args = parser.parse_args()

    failed = total = skipped = 0
    for path in args.tables:
        table = load_table(path)
        binary = os.path.join(os.path.abspath(args.bin_dir), table.PROGRAM)
        names = set()
        for case in table.CASES:
            assert case.name not in names, f"duplicate case name {case.name!r}"
            names.add(case.name)
            if args.k not in case.name:
                continue
            reason = skip_reason(binary, case)
            if reason:
                skipped += 1
                print(f"SKIPPED {table.PROGRAM}: {case.name}: {reason}")
                continue
            total += 1
            problems = run_case(binary, table, case)
            if problems:
                failed += 1
                print(f"FAIL {table.PROGRAM}: {case.name}")
                for p in problems:
                    print(f"     {p}")
    print(f"{total - failed} of {total} cases passed" +
          (f", {skipped} SKIPPED" if skipped else ""))
    return 1 if failed or total == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
