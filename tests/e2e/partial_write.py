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
import sys

import scratch_run

LIMIT = 4096

# Every interval [1, 2] joins the seed [0, 2]: an answer of about 60 kB.
N = 10000
INPUT = (f"{N}\n" + "1 2\n" * (N - 1) + "0 2\n").encode()


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("program")
    args = parser.parse_args()
    binary = os.path.join(os.path.abspath(args.bin_dir), args.program)

    problems = []
    done = scratch_run.run(binary, {"pyramid.in": INPUT}, "pyramid.out", timeout=60,
                           limits={resource.RLIMIT_FSIZE: LIMIT},
                           preexec=lambda: signal.signal(signal.SIGXFSZ, signal.SIG_IGN))
    err = done.stderr.decode("utf-8", "replace")
    prefix = f"{args.program}: pyramid.out: "
    if done.status != 1:
        problems.append(f"exit status {done.status}, expected 1")
    if done.stdout:
        problems.append(f"wrote to stdout: {done.stdout[:200]!r}")
    if not err.startswith(prefix) or err.count("\n") != 1 or not err.endswith("\n"):
        problems.append(f"stderr is not one line starting {prefix!r}: {err[:300]!r}")
    if done.output != b"":
        problems.append(f"pyramid.out holds {done.output!r:.100}, expected an empty file")

    for p in problems:
        print(f"FAIL {args.program}: {p}")
    print("partial write refused" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
