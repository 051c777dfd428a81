#!/usr/bin/env python3
"""Seeded mutation fuzzer for the four batch programs.

Starts from valid inputs (the files in examples/ and generated ones), spoils
each with one to three mutations, runs the program on it in a scratch
directory and checks the run:

  * it ends within --timeout seconds and writes nothing to stdout;
  * exit status 0 with an empty stderr, or exit status 1 with exactly one
    stderr line "<program>: <input file>: <reason>" and an empty output file
    (a stale, longer output file is often left in place beforehand);
  * the outcome and the output bytes are the ones tools/models.py derives from the
    program's reading rules.

Any other exit status (a sanitizer report exits 86, a crash dies by a signal)
is a failure.  The same --seed always tries the same inputs.

    PYTHONPATH=tools tests/fuzz/mutate.py --bin-dir build/release/bin --count 3000
    PYTHONPATH=tools tests/fuzz/mutate.py --bin-dir build/asan/bin --program tree_solver \
        --count 500

(tools/ holds the model, models.py; ctest sets PYTHONPATH itself.)

Exit status 0 when every run passed, 1 otherwise.
"""

import argparse
import os
import random
import re
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from typing import Callable, List, Optional, Tuple

import models
import scratch_run

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

FILES = {
    "tree_solver": ("pyramid.in", "pyramid.out"),
    "pairwise_solver": ("pyramid.in", "pyramid.out"),
    "bounds_solver": ("pyramid.in", "pyramid.out"),
    "prefix_solver": ("army.in", "army.out"),
}



def _sanitizer_env():
    """The project's sanitizer settings (tests/sanitizers.env): a report exits
    with a status no program uses, and leaks are reported."""
    settings = {}
    with open(os.path.join(ROOT, "tests", "sanitizers.env")) as f:
        for line in f:
            name, equals, value = line.strip().partition("=")
            if equals and not name.startswith("#"):
                settings[name] = value
    return settings


# Sanitizer settings for the children unless the caller set its own.
SANITIZER_ENV = _sanitizer_env()

# The problem recorded when a run's stderr holds a sanitizer's report.
SANITIZER_REPORT = "sanitizer report"

_TOKEN = re.compile(rb"[^ \t\n\v\f\r]+")


# ---------------------------------------------------------------- valid inputs

def _join_pyramid(rng: random.Random, tokens: List[bytes]) -> bytes:
    """Lays tokens out in one of the ways the files allow."""
    style = rng.randrange(4)
    if style == 0:   # count, then one pair per line
        lines = [tokens[0]] + [b" ".join(tokens[i:i + 2]) for i in range(1, len(tokens), 2)]
        out = b"\n".join(lines)
    elif style == 1:  # all on one line
        out = b" ".join(tokens)
    elif style == 2:  # one value per line, CRLF line ends
        out = b"\r\n".join(tokens)
    else:             # any mix of white space
        out = tokens[0]
        for t in tokens[1:]:
            out += rng.choice([b" ", b"\t", b"\n", b"  ", b"\r\n", b" \n\t"]) + t
    return out + rng.choice([b"", b"\n", b"\n", b"\r\n", b" \n\n"])


def valid_pyramid(rng: random.Random) -> bytes:
    n = rng.choice([0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 8, 12, 20, 40])
    scale = rng.choice([3, 10, 100, 999])
    tokens = [str(n).encode()]
    for _ in range(n):
        first = rng.randint(0, scale)
        second = rng.randint(first, min(scale, first + rng.choice([0, 1, 3, scale])))
        tokens += [str(first).encode(), str(second).encode()]
    if rng.random() < 0.2:  # tokens after the last pair are never read
        tokens += [rng.choice([b"7", b"junk", b"-", b"99999999999", b"1.5"])
                   for _ in range(rng.randint(1, 3))]
    return _join_pyramid(rng, tokens)


def valid_army(rng: random.Random) -> bytes:
    alphabet = rng.choice([b"ab", b"abc", b"a", b"abcdefghij", bytes(range(32, 127))])
    length = rng.choice([0, 1, 2, 3, 5, 8, 13, 21, 40, 64])
    line = bytes(rng.choice(alphabet) for _ in range(length))
    if rng.random() < 0.3:  # a prefix repeated makes long answers
        line = (line[:rng.randint(1, 6)] or b"a") * rng.randint(2, 8)
    end = rng.choice([b"", b"\n", b"\r\n", b"\nsecond line\n", b"\r\nmore\r\n"])
    return line + end


def example(program: str) -> Optional[bytes]:
    path = os.path.join(ROOT, "examples", FILES[program][0])
    if os.path.isfile(path):
        with open(path, "rb") as f:
            return f.read()
    return None


# ------------------------------------------------------------------- mutations

def _twenty_digits(rng: random.Random) -> bytes:
    return str(rng.randint(10**19, 10**20 - 1)).encode()


REPLACEMENTS: List[Tuple[str, Callable[[random.Random, bytes], bytes]]] = [
    ("sign alone", lambda r, t: r.choice([b"+", b"-"])),
    ("minus sign", lambda r, t: b"-" + t),
    ("plus sign", lambda r, t: b"+" + t),
    ("leading zeros", lambda r, t: b"0" * r.randint(1, 12) + t),
    ("past signed 32 bits", lambda r, t: r.choice([b"2147483648", b"-2147483649",
                                                   b"+2147483648"])),
    ("at signed 32 bits", lambda r, t: r.choice([b"2147483647", b"-2147483648"])),
    ("past unsigned 32 bits", lambda r, t: r.choice([b"4294967296", b"-4294967296"])),
    ("at unsigned 32 bits", lambda r, t: b"4294967295"),
    ("20 digits", lambda r, t: _twenty_digits(r)),
    ("decimal fraction", lambda r, t: r.choice([t + b".5", b"0." + t, t + b".0", b".5"])),
    ("letters", lambda r, t: r.choice([b"x", b"abc", t + b"x", b"x" + t, b"0x1F", b"1e3"])),
    ("empty token", lambda r, t: b""),
]

INSERTIONS = [
    ("CR", lambda r: b"\r"),
    ("NUL", lambda r: b"\x00"),
    ("byte above 127", lambda r: bytes([r.randrange(128, 256)])),
    ("LF", lambda r: b"\n"),
]


def mutate_tokens(rng: random.Random, data: bytes) -> Tuple[bytes, str]:
    """One mutation of a white-space separated input."""
    spans = [m.span() for m in _TOKEN.finditer(data)]
    kind = rng.randrange(9)
    if kind >= 7 or not spans:  # byte insertion anywhere
        name, make = rng.choice(INSERTIONS)
        pos = rng.randint(0, len(data))
        return data[:pos] + make(rng) + data[pos:], f"insert {name} at {pos}"
    k = rng.randrange(len(spans))
    s, e = spans[k]
    tok = data[s:e]
    if kind == 0:
        return data[:s] + data[e:], f"delete token {k}"
    if kind == 1:
        return data[:e] + b" " + tok + data[e:], f"duplicate token {k}"
    if kind == 2:
        cut = rng.randrange(len(tok))
        if rng.random() < 0.5:
            return data[:s] + tok[:cut] + data[e:], f"truncate token {k} to {cut} bytes"
        return data[:rng.randint(s, e)], f"truncate the file in token {k}"
    if kind == 3 and k + 1 < len(spans):
        s2, e2 = spans[k + 1]
        return (data[:s] + data[s2:e2] + data[e:s2] + tok + data[e2:],
                f"swap tokens {k} and {k + 1}")
    if kind == 4 and k + 1 < len(spans):
        return data[:e] + data[spans[k + 1][0]:], f"join tokens {k} and {k + 1}"
    name, make = rng.choice(REPLACEMENTS)
    return data[:s] + make(rng, tok) + data[e:], f"replace token {k}: {name}"


def mutate_bytes(rng: random.Random, data: bytes) -> Tuple[bytes, str]:
    """One mutation of a line of arbitrary bytes."""
    kind = rng.randrange(6)
    pos = rng.randint(0, len(data))
    if kind == 0 and data:
        end = min(len(data), pos + rng.randint(1, 4))
        return data[:pos] + data[end:], f"delete bytes {pos}..{end}"
    if kind == 1 and data:
        end = min(len(data), pos + rng.randint(1, 8))
        return data[:end] + data[pos:end] + data[end:], f"duplicate bytes {pos}..{end}"
    if kind == 2:
        return data[:pos], f"truncate the file at {pos}"
    if kind == 3 and data:
        p = min(pos, len(data) - 1)
        return data[:p] + bytes([rng.choice(b"abcxyz")]) + data[p + 1:], f"replace byte {p}"
    name, make = rng.choice(INSERTIONS + [("CRLF", lambda r: b"\r\n")])
    return data[:pos] + make(rng) + data[pos:], f"insert {name} at {pos}"


# ------------------------------------------------------------------- the runs

@dataclass
class Trial:
    number: int
    data: bytes
    how: str
    stale: Optional[bytes]
    expect: models.Outcome


def make_trials(program: str, count: int, seed: int) -> List[Trial]:
    """The same program, count and seed always give the same trials."""
    rng = random.Random(f"{seed}:{program}")
    army = program == "prefix_solver"
    start = example(program)
    trials: List[Trial] = []
    while len(trials) < count:
        if start is not None and rng.random() < 0.1:
            data, origin = start, "example"
        else:
            data, origin = (valid_army(rng), "generated") if army else (valid_pyramid(rng), "generated")
        steps = []
        for _ in range(rng.choice([1, 1, 1, 2, 2, 3])):
            data, step = (mutate_bytes if army else mutate_tokens)(rng, data)
            steps.append(step)
        expect = models.expected(program, data)
        if expect.kind == "skip":
            continue
        stale = None
        if rng.random() < 0.7:  # longer than any answer here
            stale = b"stale output " * rng.randint(50, 400)
        trials.append(Trial(len(trials), data, f"{origin}; " + "; ".join(steps), stale, expect))
    return trials


def run_trial(binary: str, program: str, trial: Trial, timeout: float,
              env: dict) -> List[str]:
    """Problems found in one run (empty when it passed)."""
    in_name, out_name = FILES[program]
    problems = []
    files = {in_name: trial.data}
    if trial.stale is not None:
        files[out_name] = trial.stale
    done = scratch_run.run(binary, files, out_name, timeout=timeout, env=env)
    if done.timed_out:
        return [f"did not finish within {timeout} s"]
    got = done.output
    err = done.stderr
    if done.stdout:
        problems.append(f"wrote to stdout: {done.stdout[:200]!r}")
    if done.status == 0:
        if err:
            problems.append(f"exit 0 but stderr: {err[:300]!r}")
        if trial.expect.kind != "ok":
            problems.append(f"answered, expected a refusal ({trial.expect.why})")
        elif got != trial.expect.output:
            problems.append(f"{out_name} holds {got!r:.300}, "
                            f"expected {trial.expect.output!r:.300}")
    elif done.status == 1:
        prefix = f"{program}: {in_name}: ".encode()
        if err.count(b"\n") != 1 or not err.endswith(b"\n"):
            problems.append(f"stderr is not one line: {err[:300]!r}")
        elif not err.startswith(prefix) or len(err) <= len(prefix) + 1:
            problems.append(f"stderr is not '{prefix.decode()}<reason>': {err!r}")
        if got is None:
            problems.append(f"{out_name} was not created")
        elif got:
            problems.append(f"{out_name} is not empty after a refusal: {got!r:.200}")
        if trial.expect.kind != "refuse":
            problems.append(f"refused, expected {trial.expect.output!r:.200}: {err!r}")
    else:
        problems.append(f"exit status {done.status}: {err[:1500]!r}")
    if b"Sanitizer" in err or b"runtime error:" in err:
        problems.append(SANITIZER_REPORT)
    return problems


def fuzz_program(program: str, args, env: dict) -> Tuple[int, int, int]:
    """Runs one program's trials; returns (tried, failed, sanitizer reports)."""
    binary = os.path.join(os.path.abspath(args.bin_dir), program)
    trials = make_trials(program, args.count, args.seed)
    began = time.monotonic()
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(
            lambda t: run_trial(binary, program, t, args.timeout, env), trials))
    elapsed = time.monotonic() - began
    failed = 0
    for trial, problems in zip(trials, results):
        if not problems:
            continue
        failed += 1
        if failed <= args.show:
            print(f"FAIL {program} #{trial.number} (seed {args.seed}): {trial.how}")
            print(f"     input {trial.data!r:.400}")
            for p in problems:
                print(f"     {p}")
        if args.save:
            os.makedirs(args.save, exist_ok=True)
            name = f"{program}-{args.seed}-{trial.number}-{FILES[program][0]}"
            with open(os.path.join(args.save, name), "wb") as f:
                f.write(trial.data)
    answered = sum(t.expect.kind == "ok" for t in trials)
    reports = sum(SANITIZER_REPORT in problems for problems in results)
    print(f"{program}: {len(trials)} inputs ({answered} to answer, "
          f"{len(trials) - answered} to refuse), {failed} failed, "
          f"{reports} sanitizer reports, {elapsed:.1f} s")
    return len(trials), failed, reports


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--program", action="append", choices=sorted(FILES),
                        help="program to fuzz (repeatable; default: every one built)")
    parser.add_argument("--count", type=int, default=3000, help="inputs per program")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=20.0,
                        help="seconds of CPU time per run (20 times that of wall clock)")
    parser.add_argument("--jobs", type=int, default=1, help="runs at a time")
    parser.add_argument("--show", type=int, default=10, help="failures to print per program")
    parser.add_argument("--save", help="directory to keep failing inputs in")
    args = parser.parse_args()

    env = dict(os.environ)
    for key, value in SANITIZER_ENV.items():
        env.setdefault(key, value)

    programs = args.program or [p for p in sorted(FILES)
                                if os.path.isfile(os.path.join(args.bin_dir, p))]
    if not programs:
        print(f"no program found in {args.bin_dir}")
        return 1
    tried = failed = reports = 0
    for program in programs:
        if not os.path.isfile(os.path.join(args.bin_dir, program)):
            print(f"{program}: not built in {args.bin_dir}")
            return 1
        t, f, r = fuzz_program(program, args, env)
        tried, failed, reports = tried + t, failed + f, reports + r
    print(f"{tried} inputs, {failed} failed, {reports} sanitizer reports (seed {args.seed})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
