#!/usr/bin/env python3
"""The four programs built with TASK_FILES_STDIO=1 against their named-file
builds.

Every input of the table is run both ways: the named-file program in a fresh
folder, the stdio one with standard input and output on files of another
fresh folder.  Both must end with the same status, the same answer bytes and
the same stderr once "standard input" and "standard output" are read as the
task's file names.  Then what only standard input and output have: one file
on both sides refused and left as it is, and a refusal or a write that fails
part-way cutting an appended output back to what it held before.

usage: stdio_switch.py --bin-dir DIR --stdio-dir DIR
"""

import argparse
import os
import resource
import signal
import subprocess
import sys

import scratch_run

PYRAMID = ("pyramid.in", "pyramid.out")
ARMY = ("army.in", "army.out")
PROGRAMS = {"tree_solver": PYRAMID, "pairwise_solver": PYRAMID, "bounds_solver": PYRAMID,
            "prefix_solver": ARMY}

# Answers, refusals of every kind the input alone can bring, and answers of
# several output blocks (64 KiB each).
PYRAMID_INPUTS = [
    b"3\n1 3\n4 7\n2 5\n", b"2 3 4 1 3", b"0", b"", b"x", b"-1", b"2147483648", b"3x 1 2",
    b"2\n1 2\n", b"2\n5 4\n1 9\n", b"1\n0 1073741824\n", b"100005\n", b"2\n-4 -1\n-2 3\n",
    b"2\n4294967295 4294967296\n1 2\n", b"20000\n" + b"0 5\n" * 20000,
]
ARMY_INPUTS = [b"abacaba\n", b"abaaba", b"", b"\n", b"a\r\n", b"\r", b"\0\0\ra\n", b"ab\nab",
               b"a" * 70000 + b"\r\nrest"]
# An answer of more than one block, for a write that fails after the first.
LONG = {PYRAMID: b"20000\n" + b"0 5\n" * 20000, ARMY: b"a" * 70000 + b"\n"}


def stdio_run(program, stdin_path, stdout_path, mode="ab", env=None, limits=None):
    """The stdio build with the two files as its standard input and output
    (the output opened with `mode`), started in the input's folder; returns
    (status, stderr)."""
    def setup():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        for which, value in (limits or {}).items():
            resource.setrlimit(which, (value, value))
    with open(stdin_path, "rb") as i, open(stdout_path, mode) as o:
        done = subprocess.run([program], stdin=i, stdout=o, stderr=subprocess.PIPE,
                              env=env, preexec_fn=setup, timeout=60,
                              cwd=os.path.dirname(stdin_path))
    return done.returncode, done.stderr


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def same_as_named(named, stdio, files, data):
    """Problems of the stdio build on `data`, measured against the named one."""
    want = scratch_run.run(named, {files[0]: data}, files[1], timeout=60)
    with scratch_run.scratch() as folder:
        source, answer = os.path.join(folder, "in"), os.path.join(folder, "out")
        write(source, data)
        write(answer, b"")
        status, stderr = stdio_run(stdio, source, answer, mode="wb")
        as_named = stderr.replace(b": standard input: ", f": {files[0]}: ".encode())
        as_named = as_named.replace(b": standard output: ", f": {files[1]}: ".encode())
        got = (status, read(answer), as_named)
    expected = (want.status, want.output, want.stderr)
    return [] if got == expected else [f"stdio {got!r}, named {expected!r}"]


def stdio_only(stdio, bin_dir, files):
    """The rows only standard input and output have; a list of problems."""
    problems = []
    name = os.path.basename(stdio)
    same = f"{name}: standard output: names the same file as standard input, which is left as " \
           "it is\n".encode()
    alloc_env = dict(os.environ, LD_PRELOAD=os.path.join(bin_dir, "liballoc_fault.so"),
                     ALLOC_FAULT_FROM="1")
    alloc_env["ASAN_OPTIONS"] = ":".join(
        o for o in (alloc_env.get("ASAN_OPTIONS", ""), "verify_asan_link_order=0") if o)
    data = LONG[files]
    kept = b"kept\n"
    with scratch_run.scratch() as folder:
        path = os.path.join(folder, "f")
        # (what, how the output is opened, the output names the input,
        #  environment, limits, status, stderr ends with, output file after)
        rows = [
            ("appended to the input", "ab", True, None, None, 1, same, data),
            ("the input opened read-write", "r+b", True, None, None, 1, same, data),
            ("appended, every allocation fails", "ab", False, alloc_env, None, 1, None, kept),
            ("appended, a write fails after the first block", "ab", False, None,
             {resource.RLIMIT_FSIZE: len(kept) + 70000}, 1,
             b": standard output: cannot write: File too large\n", kept),
        ]
        for what, mode, one_file, env, limits, status, says, after in rows:
            write(path + ".in", data)
            write(path + ".out", kept)
            out = path + ".in" if one_file else path + ".out"
            got_status, stderr = stdio_run(stdio, path + ".in", out, mode, env, limits)
            if got_status != status or stderr.count(b"\n") != 1 or \
                    (says is not None and not stderr.endswith(says)) or read(out) != after:
                problems.append(f"{what}: status {got_status}, stderr {stderr!r}, "
                                f"output {read(out)[:40]!r}")
    return problems


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--stdio-dir", required=True)
    args = parser.parse_args()
    failures = 0
    for program, files in PROGRAMS.items():
        named = os.path.join(args.bin_dir, program)
        stdio = os.path.join(args.stdio_dir, program)
        inputs = ARMY_INPUTS if files == ARMY else PYRAMID_INPUTS
        for data in inputs:
            for problem in same_as_named(named, stdio, files, data):
                failures += 1
                print(f"FAIL {program} on {data[:40]!r}: {problem}")
        for problem in stdio_only(stdio, args.bin_dir, files):
            failures += 1
            print(f"FAIL {program}: {problem}")
        print(f"{program}: {len(inputs)} inputs as the named build, and the stdio-only rows")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
