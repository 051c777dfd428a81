#!/usr/bin/env python3
"""Runs end-to-end case tables (see e2e.py) against built programs.

usage: runner.py --bin-dir DIR TABLE.py [TABLE.py ...] [-k SUBSTRING]
"""

import argparse
import importlib.util
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import DIRECTORY, FULL, MISSING, Case  # noqa: E402


def _place(path: str, content) -> None:
    if content is MISSING:
        return
    if content is DIRECTORY:
        os.mkdir(path)
    elif content is FULL:
        os.symlink("/dev/full", path)
    else:
        with open(path, "wb") as f:
            f.write(content)


def _short(data: bytes, limit: int = 300) -> str:
    text = repr(data)
    return text if len(text) <= limit else text[:limit] + f"... ({len(data)} bytes)"


def run_case(binary: str, table, case: Case) -> list:
    """Returns the list of problems found (empty when the case passes)."""
    problems = []
    with tempfile.TemporaryDirectory(prefix="e2e-") as scratch:
        in_path = os.path.join(scratch, table.INPUT)
        out_path = os.path.join(scratch, table.OUTPUT)
        _place(in_path, case.input)
        if case.output is not None:
            _place(out_path, case.output)
        elif case.stale is not None:
            _place(out_path, case.stale)
        for name, content in case.extra.items():
            _place(os.path.join(scratch, name), content)
        try:
            done = subprocess.run([binary], cwd=scratch, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  timeout=case.timeout)
        except subprocess.TimeoutExpired:
            return [f"did not finish within {case.timeout} s"]

        if done.returncode != case.status:
            problems.append(f"exit status {done.returncode}, expected {case.status}")
        if done.stdout:
            problems.append(f"wrote to stdout: {_short(done.stdout)}")

        regular = os.path.isfile(out_path) and not os.path.islink(out_path)
        got = None
        if regular:
            with open(out_path, "rb") as f:
                got = f.read()

        if case.status == 0:
            if done.stderr:
                problems.append(f"wrote to stderr: {_short(done.stderr)}")
            if got is None:
                problems.append(f"{table.OUTPUT} is missing")
            elif got != case.expect:
                problems.append(f"{table.OUTPUT} holds {_short(got)}, "
                                f"expected {_short(case.expect)}")
        else:
            err = done.stderr.decode("utf-8", "replace")
            prefix = f"{table.PROGRAM}: {case.file or table.INPUT}: "
            if not err.endswith("\n") or err.count("\n") != 1:
                problems.append(f"stderr is not exactly one line: {_short(done.stderr)}")
            if not err.startswith(prefix):
                problems.append(f"stderr {err!r} does not start with {prefix!r}")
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

    failed = total = 0
    for path in args.tables:
        table = load_table(path)
        binary = os.path.join(os.path.abspath(args.bin_dir), table.PROGRAM)
        names = set()
        for case in table.CASES:
            assert case.name not in names, f"duplicate case name {case.name!r}"
            names.add(case.name)
            if args.k not in case.name:
                continue
            total += 1
            problems = run_case(binary, table, case)
            if problems:
                failed += 1
                print(f"FAIL {table.PROGRAM}: {case.name}")
                for p in problems:
                    print(f"     {p}")
    print(f"{total - failed} of {total} cases passed")
    return 1 if failed or total == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
