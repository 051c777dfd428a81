#!/usr/bin/env python3
"""MALLOC_PERTURB_ costs a main solution no CPU time on its slowest test.

BAPCtools runs a submission with MALLOC_PERTURB_ set, and glibc then fills
every block that malloc or calloc hands out: a table the program mostly
leaves alone (the 201 MB coverage tree of pyramid test 39) is written whole
before its first use.  bench/conditions shows each main solution's slowest
test well inside the time limit without the variable; this row shows that
the variable adds nothing to it, as a ratio, so that no machine speed or load
enters the verdict:

    min user time with MALLOC_PERTURB_  <=  RATIO * min user time without  +  SLACK

over ROUNDS runs of each, in turn (user CPU time, from wait4).  glibc fills
the blocks in user mode, so that is where the variable's cost shows; system
time is left out, as the kernel's zeroing of fresh pages, which a busy host
stretches from 0.03 s to over 1 s on the same run, would decide the verdict.
Load only adds to CPU time, and a minimum over several runs drops what it
added.  The bound was sized on a machine at a load of 60-70 on 8 cores, with
three more busy loops per core beside the runs: tree_solver 0.122 s with the
variable against 0.114 s without, prefix_solver 0.191 s against 0.229 s;
the tree solver that took its tree from calloc, 1.365 s against 0.136 s.
Both runs' answers must be the same bytes.

The tests are made with the project's generators, as problems/*/tests.list
makes them.  A sanitizer build replaces glibc's allocator, which then reads no
MALLOC_PERTURB_: the row is SKIPPED there.

usage: perturb_cost.py --bin-dir DIR [--rounds N]
"""

import argparse
import os
import subprocess
import sys
import tempfile

RATIO = 1.5
SLACK = 0.1  # seconds
ROUNDS = 5
PERTURB = "85"

# program, input file, output file, generator command (problems/*/tests.list)
CASES = [
    ("tree_solver", "pyramid.in", "pyramid.out",
     ["pyramid_gen", "--shape", "maxcoord", "--n", "100004", "--max", "8388607",
      "--seed", "14"]),  # pyramid test 39
    ("prefix_solver", "army.in", "army.out",
     ["army_gen", "--shape", "random", "--length", "10000000", "--letters", "2",
      "--seed", "7", "--eol", "crlf"]),  # army test 30
]


def sanitized(binary):
    with open(binary, "rb") as f:
        return b"__asan_init" in f.read()


def timed_run(binary, folder, output, perturb):
    """User CPU seconds of one run in `folder`, and its answer."""
    env = {k: v for k, v in os.environ.items() if k != "MALLOC_PERTURB_"}
    if perturb:
        env["MALLOC_PERTURB_"] = PERTURB
    path = os.path.join(folder, output)
    if os.path.exists(path):
        os.unlink(path)
    child = subprocess.Popen([binary], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    stderr = child.stderr.read()
    child.stderr.close()
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0 or stderr:
        raise RuntimeError(f"exit status {child.returncode}, stderr {stderr[:200]!r}")
    with open(path, "rb") as f:
        answer = f.read()
    return usage.ru_utime, answer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--rounds", type=int, default=ROUNDS)
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)

    failures = 0
    for program, input_name, output_name, generator in CASES:
        binary = os.path.join(bin_dir, program)
        if sanitized(binary):
            print(f"SKIPPED {program}: a sanitizer build's allocator does not read "
                  "MALLOC_PERTURB_")
            continue
        with tempfile.TemporaryDirectory(prefix="perturb-") as folder:
            with open(os.path.join(folder, input_name), "wb") as f:
                subprocess.run([os.path.join(bin_dir, generator[0])] + generator[1:],
                               stdout=f, check=True)
            plain, perturbed, answers = [], [], set()
            for _ in range(args.rounds):
                for perturb, times in ((False, plain), (True, perturbed)):
                    seconds, answer = timed_run(binary, folder, output_name, perturb)
                    times.append(seconds)
                    answers.add(answer)
        bound = RATIO * min(plain) + SLACK
        verdict = "ok" if min(perturbed) <= bound and len(answers) == 1 else "FAIL"
        failures += verdict != "ok"
        print(f"{verdict} {program} ({' '.join(generator)}): user {min(plain):.3f} s without "
              f"MALLOC_PERTURB_, {min(perturbed):.3f} s with it (bound {bound:.3f} s); "
              f"{'the same answer' if len(answers) == 1 else 'the answers differ'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
