"""tools/invoke with many runs at once and its progress display: the same
verdicts and the same report (but for the times measured) at -j 1 and -j 4,
a part of the tests with --tests, a line per test in a pipe and a line
rewritten in place, with coloured verdicts, on a pseudo-terminal, the order
the runs start in; tools/progress's pool; and tools/package's cache of the
tests it made.

The stand-ins are those of invoke_test whose verdicts take milliseconds;
none depends on the machine's speed or load."""

import importlib.machinery
import importlib.util
import os
import re
import subprocess
import sys
import threading
import types
import unittest

import judgetest
import progress
from tooltest import main

LIMITS = ["--time-limit", "1", "--memory-limit", "128", "--wall-limit", "10",
          "--output-limit", "8"]
with open(os.path.join(judgetest.REPO, "examples", "pyramid.in"), "rb") as f:
    EXAMPLE = f.read()
TESTS = {"example.in": EXAMPLE, "one.in": b"2\n0 5\n5 9\n", "two.in": b"1\n3 3\n",
         "three.in": b"3\n0 1\n1 2\n2 3\n"}
# A verdict of each kind, each from milliseconds of work.
SOLVERS = ["right", "wrong", "crasher", "silent", "spacing", "exits3", "hog", "upper_miss"]
TAGS = {"right": "accepted main", "wrong": "wrong_answer"}

# The figures of a report that are measured: times, shares, memory.
MEASURED = re.compile(r"\b\d+\.\d+(s|w|MB)\b|\b\d+%")


# What follows from the measured figures: the slowest test in the summary
# (after the CPU time, its share and before the memory), and the proposed
# time limits, up to the details.
SLOWEST = re.compile(r"# # \S+ #")
PROPOSED = re.compile(r"^proposed time limit .*?(?=^details|^invoke: )", re.M | re.S)


def masked(text):
    """`text` without its measured figures and what follows from them, and
    without the padding and rules that their widths give the table's
    columns."""
    text = re.sub(r" +", " ", re.sub(r"-{2,}", "-", MEASURED.sub("#", text)))
    return PROPOSED.sub("proposed time limit #\n", SLOWEST.sub("# # # #", text))


def leftovers(first_user, users):
    """The processes of any of the runs' users (as root): none may be left."""
    if os.geteuid() != 0:
        return []
    ps = subprocess.run(["ps", "-e", "-o", "uid=,pid=,args="], capture_output=True, text=True,
                        check=True)
    ids = set(range(first_user, first_user + users))
    return [line for line in ps.stdout.splitlines() if int(line.split()[0]) in ids]


class Parallel(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = judgetest.Scratch("pyramid")
        for name, data in TESTS.items():
            cls.s.write(name, data)
        cls.s.test_list(list(TESTS), TAGS)
        status, _, err = cls.s.package("pkg")
        assert status == 0, err

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def invoke(self, *extra, jobs, env=None):
        results = self.s.path(f"results-{jobs}.tsv")
        status, out, err = self.s.invoke("pkg", *LIMITS, "--solvers", *SOLVERS,
                                         "--results", results, "-j", str(jobs), *extra,
                                         env=env)
        self.assertEqual(leftovers(judgetest.RUN_USER, jobs), [])
        return status, out, err, results

    def test_the_same_report_at_every_number_of_jobs(self):
        reports = {}
        for jobs in (1, 4):
            status, out, err, results = self.invoke(jobs=jobs)
            self.assertEqual((status, err), (0, ""), out)
            with open(results) as f:
                rows = [line.split("\t") for line in f.read().splitlines()]
            # Test, solver, verdict and detail; the times and memory apart.
            verdicts = [(r[0], r[1], r[2], r[6]) for r in rows]
            reports[jobs] = (masked(out), verdicts)
        self.assertEqual(reports[1], reports[4])
        verdicts = {(test, solver): verdict for test, solver, verdict, _ in reports[4][1]}
        self.assertEqual([verdicts[("01", s)] for s in SOLVERS],
                         ["OK", "WA", "RE", "WA", "PE", "RE", "ML", "OK"])

    def test_a_line_per_test_in_a_pipe(self):
        status, out, err, _ = self.invoke(jobs=3)
        self.assertEqual((status, err), (0, ""), out)
        lines = [line for line in out.splitlines() if line.startswith("[")]
        self.assertEqual(len(lines), len(TESTS))
        for k, line in enumerate(lines, 1):
            self.assertRegex(line, rf"^\[{k}/{len(TESTS)} tests\] {k:02d}: right OK \d+\.\d\ds, "
                                   r"wrong (OK|WA) ")
        self.assertNotIn("\r", out)
        self.assertNotIn("\x1b", out)

    def test_a_line_rewritten_on_a_terminal(self):
        master, slave = os.openpty()
        env = dict(os.environ, COLUMNS="200", TERM="xterm")
        env.pop("NO_COLOR", None)
        # The options of judgetest's Scratch.invoke, on a terminal.
        argv = [sys.executable, os.path.join(judgetest.TOOLS, "invoke"), self.s.path("pkg"),
                "--bin-dir", self.s.bin, "--bind", self.s.lib, *judgetest.PYTHON_BINDS,
                "--run-user", str(judgetest.RUN_USER), *LIMITS, "--solvers", *SOLVERS,
                "-j", "2"]
        p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=slave,
                             stderr=subprocess.PIPE, env=env)
        os.close(slave)
        shown = b""
        while True:
            try:
                block = os.read(master, 1 << 16)
            except OSError:  # EIO: every writer of the terminal has gone
                break
            if not block:
                break
            shown += block
        os.close(master)
        err = p.stderr.read()
        p.stderr.close()
        self.assertEqual((p.wait(), err), (0, b""))
        text = shown.decode()
        runs = len(TESTS) * len(SOLVERS)
        # Every run rewrites the line: its count, its verdict coloured.
        updates = re.findall(r"\r\x1b\[K\[(\d+)/(\d+) runs\] ", text)
        self.assertEqual([int(done) for done, _ in updates], list(range(1, runs + 1)))
        self.assertEqual({int(total) for _, total in updates}, {runs})
        self.assertIn("\x1b[32mOK\x1b[0m", text)
        self.assertIn("\x1b[31mWA\x1b[0m", text)
        # No line per test there, and the line is erased before the summary.
        self.assertNotRegex(text, r"\[\d+/\d+ tests\]")
        last = text.rindex("\r\x1b[K")
        self.assertTrue(text[last + len("\r\x1b[K"):].lstrip("\r\n").startswith("solution "))

    def test_a_part_of_the_tests(self):
        status, out, err, results = self.invoke("--tests", "3-4", "1", jobs=2)
        self.assertEqual((status, err), (0, ""), out)
        with open(results) as f:
            tests = [line.split("\t")[0] for line in f]
        self.assertEqual(tests, [name for name in ("01", "03", "04") for _ in SOLVERS])
        # Test 03 alone is one that `wrong` answers right: what its tag needs
        # (a WA) is not checked on a part of the tests, what it forbids is.
        status, out, err, _ = self.invoke("--tests", "03", jobs=2)
        self.assertEqual((status, err), (0, ""), out)
        self.assertIn("invoke: no tag is contradicted on 1 of the 4 tests", out)
        for wanted, why in ((["9"], "no test '9': the tests are numbered 1 to 4"),
                            (["x"], "no test 'x' (a name, a number or a range such as 3-7)")):
            with self.subTest(wanted=wanted):
                status, out, err, _ = self.invoke("--tests", *wanted, jobs=2)
                self.assertEqual((status, out, err), (2, "", f"invoke: {why}\n"))


def load_invoke():
    """tools/invoke as a module, its main not run."""
    path = os.path.join(judgetest.TOOLS, "invoke")
    loader = importlib.machinery.SourceFileLoader("invoke_tool", path)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


class StartOrder(unittest.TestCase):
    """The runs that may hold up the end start first: those of the tests of
    at least half the largest's size, a solution expected to exceed the time
    limit before the others, larger before smaller; the rest keep the
    list's order, so that the first tests' lines come early."""

    def test_the_long_runs_first_then_the_list(self):
        invoke = load_invoke()
        sizes = {"01": 10, "02": 900, "03": 40, "04": 1000, "05": 499, "06": 500}
        rows = [types.SimpleNamespace(name=name, size=size) for name, size in sizes.items()]
        solvers = ["main", "slow"]
        pairs = [(name, solver) for name in sizes for solver in solvers]
        tags = {"main": "accepted", "slow": "time_limit_exceeded"}
        started = [pairs[k] for k in invoke.start_order(rows, pairs, tags)]
        self.assertEqual(started, [("04", "slow"), ("02", "slow"), ("06", "slow"),
                                   ("04", "main"), ("02", "main"), ("06", "main"),
                                   ("01", "main"), ("01", "slow"), ("03", "main"),
                                   ("03", "slow"), ("05", "main"), ("05", "slow")])
        self.assertEqual(invoke.start_order([], [], tags), [])
        empty = [types.SimpleNamespace(name="01", size=0)]
        self.assertEqual(invoke.start_order(empty, [("01", "main")], tags), [0])


class Pool(unittest.TestCase):
    """progress.in_order hands back the results in the jobs' order and
    raises the first failure in that order, whichever job ends first;
    as_done hands each back as it ends."""

    def jobs(self, fail):
        """Two jobs, the first ending only once the second has begun to end."""
        second_ending = threading.Event()

        def first():
            second_ending.wait()
            if fail:
                raise ValueError("first")
            return "first"

        def second():
            second_ending.set()
            if fail:
                raise ValueError("second")
            return "second"
        return [first, second]

    def test_in_order(self):
        self.assertEqual(list(progress.in_order(self.jobs(False), 2)),
                         [(0, "first"), (1, "second")])
        with self.assertRaisesRegex(ValueError, "first"):
            list(progress.in_order(self.jobs(True), 2))

    def test_as_done(self):
        # The first job is held until the second's result is handed back.
        release = threading.Event()

        def first():
            release.wait()
            return "first"
        ended = progress.as_done([first, lambda: "second"], 2)
        self.assertEqual(next(ended), (1, "second"))
        release.set()
        self.assertEqual(list(ended), [(0, "first")])
        with self.assertRaisesRegex(ValueError, "second"):
            list(progress.as_done(self.jobs(True)[1:], 2))
        self.assertEqual(list(progress.as_done([lambda: 1, lambda: 2], 1)), [(0, 1), (1, 2)])


class PackageCache(unittest.TestCase):
    """tools/package makes each test once: a second package of the same list
    (at another -j) takes every test and answer from its cache, the same
    bytes; a changed main solution makes them all again."""

    def test_each_test_is_made_once(self):
        s = judgetest.Scratch("pyramid")
        self.addCleanup(s.close)
        for name, data in TESTS.items():
            s.write(name, data)
        lines = list(TESTS) + ["pyramid_gen --shape chain --n 30 --seed 4"]
        s.test_list(lines, {"counted": "accepted main"})
        log = s.path("answered.log")
        counted = judgetest.stand_in_source("right", "pyramid", s.lib).replace(
            "open(OUTPUT", f"open({log!r}, 'a').write('x')\nopen(OUTPUT", 1)
        s.add_program("counted", counted)

        def answered():
            with open(log) as f:
                return len(f.read())

        packages = {}
        for out, jobs, made in (("first", 1, len(lines)), ("second", 3, len(lines)),
                                ("third", 2, 2 * len(lines))):
            if out == "third":
                s.add_program("counted", counted + "# changed\n")
            status, stdout, stderr = s.package(out, None, "-j", str(jobs))
            self.assertEqual((status, stderr), (0, ""), stdout)
            self.assertEqual(answered(), made, out)
            packages[out] = tree(s.path(out))
        self.assertEqual(packages["first"], packages["second"])
        self.assertEqual(packages["first"], packages["third"])
        status, stdout, stderr = s.package("fourth", None, "--no-cache")
        self.assertEqual((status, stderr, answered()), (0, "", 3 * len(lines)), stdout)
        # The entries of the programs before the last change but one go.
        s.add_program("counted", counted + "# changed again\n")
        status, stdout, stderr = s.package("fifth")
        self.assertEqual((status, stderr, answered()), (0, "", 4 * len(lines)), stdout)
        cache = s.path("package-cache")
        self.assertEqual(len([name for name in os.listdir(cache)
                              if name.startswith("pyramid-")]), 2)


def tree(folder):
    """{relative path: bytes} of every file under `folder`."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


if __name__ == "__main__":
    main()
