#!/usr/bin/env python3
"""A pyramid solver whose output write fails part-way leaves no partial answer.

The program runs under a file-size limit (RLIMIT_FSIZE, with SIGXFSZ ignored,
so a write past the limit fails with EFBIG) that lets the first bytes of the
answer through and stops the rest.  It must refuse like any output failure:
exit status 1, one line "PROGRAM: pyramid.out: reason" on stderr, nothing on
stdout, and "pyramid.out" left empty.

usage: partial_write.py --bin-dir DIR PROGRAM
"""

import argparse
import os
import resource
import signal
import subprocess
import sys
import tempfile

LIMIT = 4096

# Every interval [1, 2] joins the seed [0, 2]: an answer of about 60 kB.
N = 10000
INPUT = (f"{N}\n" + "1 2\n" * (N - 1) + "0 2\n").encode()


def limit_file_size() -> None:
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (LIMIT, LIMIT))


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("program")
    args = parser.parse_args()
    binary = os.path.join(os.path.abspath(args.bin_dir), args.program)

    problems = []
    with tempfile.TemporaryDirectory(prefix="partial-write-") as scratch:
        with open(os.path.join(scratch, "pyramid.in"), "wb") as f:
            f.write(INPUT)
        done = subprocess.run([binary], cwd=scratch, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              preexec_fn=limit_file_size, timeout=60)
        err = done.stderr.decode("utf-8", "replace")
        prefix = f"{args.program}: pyramid.out: "
        if done.returncode != 1:
            problems.append(f"exit status {done.returncode}, expected 1")
        if done.stdout:
            problems.append(f"wrote to stdout: {done.stdout[:200]!r}")
        if not err.startswith(prefix) or err.count("\n") != 1 or not err.endswith("\n"):
            problems.append(f"stderr is not one line starting {prefix!r}: {err[:300]!r}")
        size = os.path.getsize(os.path.join(scratch, "pyramid.out"))
        if size != 0:
            problems.append(f"pyramid.out holds {size} bytes, expected none")

    for p in problems:
        print(f"FAIL {args.program}: {p}")
    print("partial write refused" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
