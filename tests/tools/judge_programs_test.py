"""The judge-facing programs of tools/judge: the input validators of both
formats against the project's own reading of each contract and the
statement's bounds, and the army checkers of both formats on a table of
outputs."""

import os
import sys
import unittest

from tooltest import main, run

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "tools"))
import testset  # noqa: E402

PYRAMID_INPUTS = [
    b"3\n1 3\n4 7\n2 5\n", b"1\n0 0\n", b"2\t7 7\r\n7 7  \n\n", b"1\n0 2147483647\n",
    b"", b"0\n", b"3\n", b"2\n1 3\n5 4\n", b"2\n1 3\n4 x\n", b"1\n0 2147483648\n",
    b"1\n-1 3\n", b"1\n1 2\n3\n", b"1\n+1 2\n",
    # The statement's bounds: n <= 100004, coordinates up to 2^23 - 1.
    b"1\n0 8388607\n", b"1\n0 8388608\n", b"2\n8388608 8388608\n0 0\n",
    b"100004\n" + b"7 7\n" * 100004, b"100005\n" + b"7 7\n" * 100005,
]
PYRAMID_LARGEST_COUNT, PYRAMID_LARGEST_COORDINATE = 100004, 2 ** 23 - 1
ARMY_INPUTS = [
    b"", b"\n", b"abacaba\n", b"ab\r\n", b"a\rb", b"\0\xff\r\r\n", b"ab\ncd\n", b"\n\n",
    b"ab\r\nx", b"\nab",
    # The statement's bound: at most 10^7 bytes in the line.
    b"a" * 10 ** 7 + b"\r\n", b"a" * (10 ** 7 + 1), b"a" * (10 ** 7 + 1) + b"\n",
]
ARMY_STATEMENT_LONGEST_LINE = 10 ** 7

# (program, task, exit status for a valid input, for an invalid one)
VALIDATORS = [
    ("icpc_pyramid_input", "pyramid", 42, 43),
    ("polygon_pyramid_validator", "pyramid", 0, 1),
    ("icpc_army_input", "army", 42, 43),
    ("polygon_army_validator", "army", 0, 1),
]

ANSWER = b"1 3 5 7 1 3 1\n"
# (team output, accepted, text of the verdict)
ARMY_OUTPUTS = [
    (ANSWER, True, "ok: 14 bytes"),
    (b"1 3 5 7 1 3\n", False, "byte 12 (number 6): expected ' 1\\n', got '\\n'"),
    (b"1 3 5 7 1 3 1 1\n", False, "byte 14 (number 7): expected '\\n', got ' 1\\n'"),
    (b"1 3 5 7 1 3 1", False, "byte 14 (number 7): expected '\\n', got the end"),
    (b"1  3 5 7 1 3 1\n", False, "byte 3 (number 2): expected '3 5 7 1 3 1\\n', got ' 3 5"),
    (b"1 3 5 9 1 3 1\n", False, "byte 7 (number 4): expected '7 1 3 1\\n', got '9 1 3 1\\n'"),
    (b"", False, "byte 1 (number 1): expected '1 3 5 7 1 3 ', got the end"),
]


class Validators(unittest.TestCase):
    def test_every_input(self):
        for program, task, valid, invalid in VALIDATORS:
            for data in PYRAMID_INPUTS if task == "pyramid" else ARMY_INPUTS:
                with self.subTest(program=program, data=data[:40], size=len(data)):
                    if task == "army":
                        ok = (testset.army_violation(data) is None and
                              testset.army_line_length(data) <= ARMY_STATEMENT_LONGEST_LINE)
                    else:
                        ok = run("pyramid_validate", "f", files={"f": data})[0] == 0
                        if ok:
                            values = [int(v) for v in data.split()]
                            ok = (values[0] <= PYRAMID_LARGEST_COUNT and
                                  max(values[1:]) <= PYRAMID_LARGEST_COORDINATE)
                    status, out, err = run(program, stdin=data)
                    self.assertEqual(status, valid if ok else invalid, err)
                    self.assertEqual(out, b"")
                    self.assertEqual(err == b"", ok, err)

    def test_arguments_are_ignored(self):
        # Polygon passes --testset and --group; the ICPC format passes its
        # validator arguments.
        for program, task, valid, _ in VALIDATORS:
            data = PYRAMID_INPUTS[0] if task == "pyramid" else ARMY_INPUTS[2]
            with self.subTest(program=program):
                status, _, err = run(program, "--testset", "tests", "--group", "1", stdin=data)
                self.assertEqual(status, valid, err)


class ArmyCheckers(unittest.TestCase):
    def test_icpc(self):
        for output, accepted, says in ARMY_OUTPUTS:
            with self.subTest(output=output):
                status, out, err, kept = run("icpc_army_output", "in", "ans", "feedback/",
                                             files={"in": b"abacaba\n", "ans": ANSWER},
                                             stdin=output, keep=["feedback/judgemessage.txt"])
                self.assertEqual(status, 42 if accepted else 43, err)
                message = kept["feedback/judgemessage.txt"].decode()
                self.assertIn(says, message)
                self.assertEqual(message.count("\n"), 1)

    def test_polygon(self):
        for output, accepted, says in ARMY_OUTPUTS:
            with self.subTest(output=output):
                status, out, err = run("polygon_army_checker", "in", "out", "ans",
                                       files={"in": b"abacaba\n", "out": output, "ans": ANSWER})
                self.assertEqual(status, 0 if accepted else 1, out)
                self.assertIn(says, out.decode())
                self.assertEqual(out.count(b"\n"), 1)

    def test_judge_errors(self):
        # An answer that cannot be read, or a short command line.
        status, _, _, kept = run("icpc_army_output", "in", "missing", "feedback/",
                                 files={"in": b"a\n"}, stdin=b"1\n",
                                 keep=["feedback/judgemessage.txt"])
        self.assertEqual(status, 1)
        self.assertIn("fail: cannot read missing", kept["feedback/judgemessage.txt"].decode())
        self.assertEqual(run("icpc_army_output", "in", "ans", stdin=b"")[0], 1)
        self.assertEqual(run("icpc_pyramid_output", "in", "ans", stdin=b"")[0], 1)
        self.assertEqual(run("polygon_army_checker", "in", "out", "missing",
                             files={"in": b"a\n", "out": b"1\n"})[0], 3)
        self.assertEqual(run("polygon_army_checker", "in", "missing", "ans",
                             files={"in": b"a\n", "ans": b"1\n"})[0], 2)
        self.assertEqual(run("polygon_army_checker", "in", "out")[0], 3)


if __name__ == "__main__":
    main()
