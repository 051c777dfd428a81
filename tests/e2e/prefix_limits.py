#!/usr/bin/env python3
"""prefix_solver under resource limits that make it fail part-way.

- A file-size limit makes writing "army.out" fail after the first blocks have
  reached it: the run must refuse and leave the file empty, not truncated
  answers.
- A pipe whose writer keeps it open after the line feed, waiting for the
  answer: the run must answer from the first line without waiting for more.

Memory and address-space limits are rows of faults_prefix_solver.py.

usage: prefix_limits.py --bin-dir DIR
"""

import argparse
import os
import resource
import signal
import sys
import threading

import scratch_run


def run(binary: str, data: bytes, limit, value: int) -> scratch_run.Result:
    """A run over a stale army.out, under `limit` and with SIGXFSZ ignored
    (ignored signals stay ignored across exec: an oversized write then fails
    with EFBIG instead of killing the process)."""
    return scratch_run.run(binary, {"army.in": data, "army.out": b"stale\n"}, "army.out",
                           limits={limit: value},
                           preexec=lambda: signal.signal(signal.SIGXFSZ, signal.SIG_IGN))


def check(name: str, done: scratch_run.Result, prefix: str, says: str) -> bool:
    err = done.stderr.decode("utf-8", "replace")
    problems = []
    if done.status != 1:
        problems.append(f"exit status {done.status}, expected 1")
    if done.stdout:
        problems.append(f"wrote to stdout: {done.stdout[:200]!r}")
    if err.count("\n") != 1 or not err.endswith("\n") or not err.startswith(prefix):
        problems.append(f"stderr is not one line starting {prefix!r}: {err[:300]!r}")
    if says not in err:
        problems.append(f"stderr {err[:300]!r} does not say {says!r}")
    if done.output != b"":
        problems.append("army.out is not empty: "
                        f"{'missing' if done.output is None else len(done.output)} bytes")
    print(("FAIL " if problems else "ok   ") + name)
    for p in problems:
        print(f"     {p}")
    return not problems


def pipe_held_open(binary: str) -> bool:
    done_event = threading.Event()
    with scratch_run.scratch(prefix="prefix-") as scratch:
        fifo = os.path.join(scratch, "army.in")
        os.mkfifo(fifo)

        def writer():
            with open(fifo, "wb") as f:
                f.write(b"abc\n")
                f.flush()
                done_event.wait(30)

        thread = threading.Thread(target=writer)
        thread.start()
        done = scratch_run.run_in(scratch, binary, {}, "army.out", timeout=20)
        done_event.set()
        thread.join()
    answered = done.status == 0 and not done.stderr and done.output == b"1 3 0\n"
    print(("ok   " if answered else "FAIL ") + "pipe held open after the line feed")
    if not answered:
        print("     " + ("waited for more input" if done.timed_out else
                         f"{done.describe()}, army.out {done.output!r}"))
    return answered


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    args = parser.parse_args()
    binary = os.path.join(os.path.abspath(args.bin_dir), "prefix_solver")

    good = True
    # 40000 equal bytes give about 200 KB of answers, several output blocks.
    done = run(binary, b"a" * 40000 + b"\n", resource.RLIMIT_FSIZE, 100_000)
    good &= check("write fails after part of the answers", done,
                  "prefix_solver: army.out: ", "cannot write")

    good &= pipe_held_open(binary)
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main())
