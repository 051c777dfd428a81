"""tools/invoke: the verdict of each kind of run, the table, and the tag
checks, on tiny packages with stand-in solutions (tests/tools/judgetest.py).
The real solvers write the packages' answers; under the limits only
stand-ins run, but for one real refusal (which a sanitizer build cannot
show: its shadow memory does not fit an address-space limit).

Every limit is set by the test itself (--time-limit, --memory-limit,
--wall-limit), and each stand-in's verdict does not depend on the machine's
speed: the sleeper and the spinner only ever stop at a limit, the slow one
uses 1 s of CPU time against a 0.5 s limit, the others take milliseconds."""

import os
import unittest

import judgetest
from tooltest import main

LIMITS = ["--time-limit", "0.5", "--memory-limit", "128", "--wall-limit", "2"]
SLOW = {"sleeper", "spinner", "slow"}

with open(os.path.join(judgetest.REPO, "examples", "pyramid.in"), "rb") as f:
    EXAMPLE = f.read()

PYRAMID_TAGS = {"right": "main", "right_again": "correct", "upper_miss": "wrong-answer"}

# (stand-in, verdict on every test, piece of its detail)
VERDICTS = [
    ("right", "OK", ""),
    ("sleeper", "TL", "killed at the wall-clock bound, 2 s"),
    ("spinner", "TL", ""),
    ("slow", "TL", ""),
    ("hog", "ML", "MemoryError"),
    ("refuses_memory", "ML", "exit status 1: refuses_memory: "),
    ("refuses", "RE", "exit status 1: refuses: "),
    ("crasher", "RE", "signal 11 (SIGSEGV)"),
    ("exits3", "RE", "exit status 3"),
    ("wrong", "WA", ""),
    ("silent", None, ""),   # judged as an empty output: PE for pyramid, WA for army
    ("spacing", "PE", ""),
]


class Verdicts(unittest.TestCase):
    def check_task(self, task, tests, silent, solver, files, skip=()):
        s = judgetest.Scratch(task)
        self.addCleanup(s.close)
        for name, data in files.items():
            s.write(name, data)
        s.test_list(tests, {solver: "main"})
        status, out, err = s.package("pkg")
        self.assertEqual(status, 0, err)
        verdicts = [v for v in VERDICTS if v[0] not in skip]
        solvers = [name for name, _, _ in verdicts]
        results_path = s.path("results.tsv")
        status, out, err = s.invoke("pkg", *LIMITS, "--results", results_path,
                                    "--solvers", *solvers)
        self.assertEqual((status, err), (0, ""), out)
        results = judgetest.read_results(results_path)
        names = [f"{i:02d}" for i in range(1, len(tests) + 1)]
        self.assertEqual(sorted(results), sorted((t, x) for t in names for x in solvers))
        for (name, verdict, piece), program in zip(verdicts, solvers):
            for test in names:
                with self.subTest(task=task, solver=program, test=test):
                    got, cpu, peak, detail = results[(test, program)]
                    self.assertEqual(got, verdict or silent, detail)
                    self.assertIn(piece, detail)
                    self.assertGreater(peak, 0)
                    if name == "slow" and not detail:
                        self.assertGreater(cpu, 0.5)
        # One row per test, a column per solver, the summary rows.
        lines = out.splitlines()
        header = next(i for i, line in enumerate(lines) if line.startswith("test "))
        self.assertEqual(lines[header].split(), ["test"] + solvers + ["line"])
        for offset, (test, line) in enumerate(zip(names, tests), 1):
            cells = lines[header + offset].split()
            self.assertEqual(cells[0], test)
            self.assertEqual(cells[1:4], ["OK", cells[2], cells[3]])
            self.assertTrue(lines[header + offset].endswith("  " + line))
        tail = [line.split("  ")[0] for line in lines[header + len(names) + 2:][:4]]
        self.assertEqual(tail, ["worst time", "worst memory", "verdicts", "tag"])
        self.assertIn("invoke: every tag holds", out)

    def test_pyramid(self):
        # The stand-ins that stop at a limit run on one test, in test_limits.
        self.check_task("pyramid", ["example.in", "one.in"], "PE", "tree_solver",
                        {"example.in": EXAMPLE, "one.in": b"2\n0 5\n5 9\n"}, skip=SLOW)

    def test_limits(self):
        self.check_task("pyramid", ["example.in"], "PE", "tree_solver",
                        {"example.in": EXAMPLE},
                        skip={name for name, _, _ in VERDICTS} - SLOW - {"right"})

    def test_army(self):
        self.check_task("army", ["army_gen --length 50 --seed 1", "xyx.in"], "WA",
                        "prefix_solver", {"xyx.in": b"xyx\n"}, skip=SLOW)


class RealSolvers(unittest.TestCase):
    def test_a_memory_refusal_of_a_real_solver_is_ml(self):
        if judgetest.sanitized():
            print("SKIPPED: tree_solver under an address-space limit (sanitizer build: its "
                  "shadow memory does not fit one)")
            return
        # The coverage tree for coordinates up to 2^23-1 takes 201 MB.
        s = judgetest.Scratch("pyramid")
        self.addCleanup(s.close)
        s.write("wide.in", b"2\n0 8388607\n8388607 8388607\n")
        s.test_list(["wide.in"], {"tree_solver": "main"})
        self.assertEqual(s.package("pkg")[0], 0)
        results_path = s.path("results.tsv")
        status, out, err = s.invoke("pkg", "--memory-limit", "64", "--results", results_path)
        self.assertEqual(status, 1, err)
        verdict, _, _, detail = judgetest.read_results(results_path)[("01", "tree_solver")]
        self.assertEqual(verdict, "ML")
        self.assertIn("bytes of memory", detail)
        self.assertIn("invoke: tree_solver is tagged main but ML on test 01", out)


class Tags(unittest.TestCase):
    """Each tag against the verdicts it allows and needs: test 01 is the
    example, which upper_miss answers right; on test 02 it leaves out an interval that starts at the group's upper end.  The time
    limit is 0.5 s, which the stand-in "slow" (1 s of CPU time) always exceeds."""

    @classmethod
    def setUpClass(cls):
        cls.s = judgetest.Scratch("pyramid")
        cls.s.write("upper.in", b"2\n7 7\n7 7\n")
        for name in ("right", "wrong", "slow"):
            cls.s.add_program(name + "_again", judgetest.stand_in_source(name, "pyramid"))
        cls.s.write("example.in", EXAMPLE)
        cls.s.test_list(["example.in", "upper.in"], PYRAMID_TAGS)
        assert cls.s.package("pkg")[0] == 0
        cls.s.test_list(["example.in"], PYRAMID_TAGS, name="weak")
        assert cls.s.package("weak-pkg", cls.s.path("weak.list"))[0] == 0

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    # Each solver's tag is checked on its own verdicts alone, so one run
    # holds several rows: (solver, tag, the lines naming its contradictions).
    CONTRADICTED = [
        ("slow", "main", ["slow is tagged main but TL on tests 01, 02"]),
        ("wrong", "correct", ["wrong is tagged correct but WA on tests 01, 02"]),
        ("right_again", "time-limit-exceeded",
         ["right_again is tagged time-limit-exceeded but never exceeds the time limit: "
          "the test set is too weak"]),
        ("wrong_again", "time-limit-exceeded",
         ["wrong_again is tagged time-limit-exceeded but WA on tests 01, 02",
          "wrong_again is tagged time-limit-exceeded but never exceeds the time limit"]),
        ("hog", "time-limit-exceeded",
         ["hog is tagged time-limit-exceeded but ML on tests 01, 02",
          "hog is tagged time-limit-exceeded but never exceeds the time limit"]),
        ("crasher", "wrong-answer",
         ["crasher is tagged wrong-answer but RE on tests 01, 02",
          "crasher is tagged wrong-answer but never gets a wrong answer"]),
        ("slow_again", "wrong-answer",
         ["slow_again is tagged wrong-answer but TL on tests 01, 02",
          "slow_again is tagged wrong-answer but never gets a wrong answer"]),
        ("spacing", "wrong-answer",
         ["spacing is tagged wrong-answer but never gets a wrong answer: "
          "the test set is too weak"]),
        # Allowed beside the rows above: their tags hold.
        ("upper_miss", "wrong-answer", []),
        ("right", "correct", []),
    ]

    CASES = [
        # (package, tags, exit status, the lines naming contradictions)
        ("pkg", PYRAMID_TAGS, 0, []),
        ("pkg", {"right": "main", "slow": "time-limit-exceeded",
                 "right_again": "correct", "wrong": "wrong-answer"}, 0, []),
        ("pkg", {solver: tag for solver, tag, _ in CONTRADICTED}, 1,
         [line for _, _, lines in CONTRADICTED for line in lines]),
        ("weak-pkg", PYRAMID_TAGS, 1,
         ["upper_miss is tagged wrong-answer but never gets a wrong answer: "
          "the test set is too weak"]),
    ]

    def test_cases(self):
        for package, tags, status, lines in self.CASES:
            with self.subTest(package=package, tags=tags):
                with open(self.s.path(package, "tags"), "w") as f:
                    f.writelines(f"{solver} {tag}\n" for solver, tag in tags.items())
                got, out, err = self.s.invoke(package, "--time-limit", "0.5", "--wall-limit", "2")
                self.assertEqual((got, err), (status, ""), out + err)
                named = [line[len("invoke: "):] for line in out.splitlines()
                         if " is tagged " in line]
                self.assertEqual(named, lines)
                if status == 0:
                    self.assertTrue(out.endswith("invoke: every tag holds\n"), out)


class Package(unittest.TestCase):
    def setUp(self):
        self.s = judgetest.Scratch("army")
        self.addCleanup(self.s.close)
        self.s.test_list(["army_gen --length 9 --seed 1"], {"prefix_solver": "main"})
        self.assertEqual(self.s.package("pkg")[0], 0)
        with open(self.s.path("pkg", "tags"), "w") as f:
            f.write("right main\n")

    def test_a_changed_test_is_refused(self):
        with open(self.s.path("pkg", "tests", "01"), "ab") as f:
            f.write(b"x")
        status, out, err = self.s.invoke("pkg")
        self.assertEqual((status, out), (2, ""))
        self.assertIn("01 is not the file the manifest names", err)

    def test_solvers_not_built(self):
        with open(self.s.path("pkg", "tags"), "w") as f:
            f.write("right main\nabsent correct\n")
        status, out, err = self.s.invoke("pkg")
        self.assertEqual((status, err), (0, ""))
        self.assertIn("skipped: absent (no binary at ", out)
        status, out, err = self.s.invoke("pkg", "--solvers", "absent")
        self.assertEqual((status, out), (2, ""))
        self.assertIn("not built in ", err)

    def test_not_a_package(self):
        status, out, err = self.s.invoke("bin")
        self.assertEqual((status, out), (2, ""))
        self.assertIn("manifest.txt: cannot read", err)


if __name__ == "__main__":
    main()
