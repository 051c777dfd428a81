"""pyramid_check: layouts accepted, wrong answers and presentation errors,
by the project's call (the solvers' layouts byte for byte), Polygon's and the
ICPC format's (values separated by any white space), and hostile outputs as
large as the packages' output limit."""

import os
import subprocess
import tempfile
import unittest

import tooltest
from tooltest import main, run

# Intervals 1 = [1, 3], 2 = [4, 7], 3 = [2, 5]: 2 and then 1 join.
THREE = b"3\n1 3\n4 7\n2 5\n"
# 4 = [5, 8] joins; 3 = [2, 2] and 2 = [1, 2] are skipped; 1 = [3, 4] joins.
FIVE = b"5\n3 4\n1 2\n2 2\n5 8\n4 6\n"
# Interval 1 starts at the seed's upper end and shares coordinate 3 with it.
UPPER = b"2\n3 4\n1 3\n"
# Nothing joins: interval 1 is skipped.
NONE = b"2\n5 6\n1 2\n"
# Largest coordinates: interval 1 contains the seed's only coordinate.
TOP = b"2\n5 2147483647\n2147483647 2147483647\n"

OK, WRONG, PRESENTATION, FAIL = 0, 1, 2, 3

CASES = [
    # (name, input, output, status, text the verdict line holds)
    ("tree_solver layout", THREE, b"2\n2 1 \n", OK, "ok: 2 intervals join"),
    ("pairwise_solver layout", THREE, b"2\n2 1 ", OK, "ok"),
    ("bounds_solver layout", THREE, b"2\n1 2 ", OK, "ok"),
    ("ascending with a final line break", THREE, b"2\n1 2 \n", OK, "ok"),
    ("skipped intervals, descending", FIVE, b"2\n4 1 \n", OK, "ok"),
    ("skipped intervals, ascending", FIVE, b"2\n1 4 ", OK, "ok"),
    ("touch at the upper end joins", UPPER, b"1\n1 \n", OK, "ok: 1 interval joins"),
    ("largest coordinates", TOP, b"1\n1 ", OK, "ok"),
    ("k = 0, tree_solver layout", NONE, b"0\n\n", OK, "ok: 0 intervals join"),
    ("k = 0, one line break", NONE, b"0\n", OK, "ok"),
    ("n = 1", b"1\n0 0\n", b"0\n", OK, "ok"),

    ("missing index", THREE, b"1\n2 \n", WRONG,
     "wrong: index 1 is missing: interval 1 [1, 3] meets the group [2, 7] at its turn"),
    ("missing first in examination order", FIVE, b"1\n1 ", WRONG, "index 4 is missing"),
    ("extra index", FIVE, b"3\n4 3 1 \n", WRONG,
     "wrong: extra index 3: interval 3 [2, 2] does not meet the group [4, 8] at its turn"),
    ("bounds_solver's answer to an upper-end touch", UPPER, b"0\n", WRONG,
     "index 1 is missing"),
    ("the seed listed", THREE, b"3\n3 2 1 \n", WRONG, "extra index 3: interval n is the seed"),
    ("an index beyond n", THREE, b"3\n9 2 1 \n", WRONG, "extra index 9: there is no interval 9"),
    ("index 0", THREE, b"3\n2 1 0 \n", WRONG, "extra index 0"),
    ("nothing listed where something joins", THREE, b"0\n", WRONG, "index 2 is missing"),

    ("repeated index", THREE, b"3\n2 2 1 \n", PRESENTATION, "index 2 is repeated"),
    ("repeated index, ascending", THREE, b"2\n1 1 ", PRESENTATION, "index 1 is repeated"),
    ("mixed order", FIVE, b"3\n4 1 3 ", PRESENTATION, "breaks the descending order"),
    ("count above the indices listed", THREE, b"3\n2 1 \n", PRESENTATION,
     "the count 3 does not match the 2 indices listed"),
    ("count below the indices listed", THREE, b"1\n2 1 \n", PRESENTATION,
     "the count 1 is followed by more indices: 1 at line 2, column 3"),
    ("count not a number", THREE, b"x\n2 1 \n", PRESENTATION, "expected the count"),
    ("count with a sign", THREE, b"+2\n2 1 \n", PRESENTATION, "expected the count"),
    ("count with a leading zero", THREE, b"02\n2 1 \n", PRESENTATION, "leading zero"),
    ("count with a leading space", THREE, b" 2\n2 1 \n", PRESENTATION, "expected the count"),
    ("count and indices on one line", THREE, b"2 2 1 \n", PRESENTATION,
     "followed by a space at line 1, column 2, not a line break"),
    ("count alone, no line break", THREE, b"2", PRESENTATION, "not followed by a line break"),
    ("empty file", THREE, b"", PRESENTATION, "the file is empty"),
    ("missing space after the last index", THREE, b"2\n2 1", PRESENTATION,
     "index 1 at line 2, column 3 is followed by the end of the file, not one space"),
    ("missing space before the line break", THREE, b"2\n2 1\n", PRESENTATION,
     "followed by a line break, not one space"),
    ("two spaces", THREE, b"2\n2  1 ", PRESENTATION, "found a space"),
    ("tab instead of a space", THREE, b"2\n2\t1 ", PRESENTATION, "followed by byte 0x09"),
    ("stray letter after the indices", THREE, b"2\n2 1 x", PRESENTATION, "found 'x'"),
    ("stray text after the final line break", THREE, b"2\n2 1 \nok\n", PRESENTATION,
     "text after the final line break: 'o' at line 3, column 1"),
    ("two final line breaks", THREE, b"2\n2 1 \n\n", PRESENTATION,
     "after the final line break: a line break at line 3"),
    ("CRLF line ends", THREE, b"2\r\n2 1 \r\n", PRESENTATION, "a carriage return"),
    ("k = 0 with three line breaks", NONE, b"0\n\n\n", PRESENTATION, "after the final line break"),
    ("index with a leading zero", THREE, b"2\n02 1 ", PRESENTATION, "leading zero"),
    ("index with a sign", THREE, b"2\n+2 1 ", PRESENTATION, "expected an index"),

    ("invalid input", b"2\n1 3\n", b"0\n", FAIL, "not a valid input"),
    ("input missing", None, b"0\n", FAIL, "cannot open"),
    ("output missing", THREE, None, PRESENTATION, "cannot open"),
]


# Cases of CASES that differ only in white space from a right answer: the
# judges' calls accept them.
WHITE_SPACE_ONLY = {
    "count and indices on one line", "count with a leading space",
    "missing space after the last index", "missing space before the line break",
    "two spaces", "tab instead of a space", "two final line breaks", "CRLF line ends",
    "k = 0 with three line breaks",
}

# What only the judges' calls see: (name, input, output, status, text).
JUDGES_CASES = [
    ("blank lines and tabs between values", FIVE, b"\n\n2\t\n\n4\n\n1\n\n\n", OK, "ok: 2"),
    ("ascending on separate lines", FIVE, b"2\n1\n4\n", OK, "ok"),
    ("CR LF everywhere", THREE, b"2\r\n2 1\r\n", OK, "ok"),
    ("only white space", THREE, b" \n\t\n", PRESENTATION, "the count is missing"),
    ("count with a leading zero", THREE, b"02 2 1", PRESENTATION, "leading zero"),
    ("a letter glued to an index", THREE, b"2 2 1x", PRESENTATION, "found '1x'"),
    ("a NUL byte for a separator", THREE, b"2 2\0 1", PRESENTATION, "found '2\\x00'"),
    ("count above the indices", THREE, b"3 2 1", PRESENTATION,
     "the count 3 does not match the 2 indices listed"),
    ("an index of 30 digits", THREE, b"2 " + b"9" * 30 + b" 1", WRONG,
     "extra index 999999999999999999999999: there is no interval"),
    ("missing index", FIVE, b"1 1", WRONG, "index 4 is missing"),
]

# The ICPC format's exit status for each verdict: a presentation error is a
# wrong answer there; an invalid input is a judge error.
ICPC = {OK: 42, WRONG: 43, PRESENTATION: 43, FAIL: 1}
WORD = {OK: "ok", WRONG: "wrong", PRESENTATION: "presentation error", FAIL: "fail"}


def judges_cases():
    """(name, input, output, status, text) as the judges' calls judge: every
    case of CASES with both files, then JUDGES_CASES."""
    for name, given, answer, status, says in CASES:
        if given is None or answer is None:
            continue
        if name in WHITE_SPACE_ONLY:
            yield name, given, answer, OK, "ok"
        else:
            yield name, given, answer, status, says if status == OK else WORD[status]
    yield from JUDGES_CASES


def polygon(given, output):
    """(status, stdout, stderr) of Polygon's call."""
    return run("pyramid_check", "in", "out", "ans",
               files={"in": given, "out": output, "ans": b"not read"})


def icpc(given, output):
    """(status, stdout, stderr, judgemessage.txt) of the ICPC call."""
    status, out, err, kept = run("pyramid_check", "in", "ans", "feedback/",
                                 files={"in": given, "ans": b"not read"}, stdin=output,
                                 keep=["feedback/judgemessage.txt"])
    return status, out, err, kept["feedback/judgemessage.txt"]


class CheckerCases(unittest.TestCase):
    def test_polygon_call(self):
        for name, given, output, status, says in judges_cases():
            with self.subTest(name):
                got, out, err = polygon(given, output)
                self.assertEqual(got, status, err)
                self.assertIn(says, err.decode())
                self.assertEqual(err.count(b"\n"), 1, "one line, on stderr as testlib's")
                self.assertEqual(out, b"")

    def test_icpc_call(self):
        for name, given, output, status, says in judges_cases():
            with self.subTest(name):
                got, out, err, message = icpc(given, output)
                self.assertEqual(got, ICPC[status], err)
                self.assertIn(says, message.decode())
                self.assertEqual(message.count(b"\n"), 1, "one line")
                self.assertEqual((out, err), (b"", b""))

    def test_polygon_report_file_is_accepted(self):
        # testlib's checkers take a fourth argument, the report file.
        status, _, err = run("pyramid_check", "in", "out", "ans", "report",
                             files={"in": THREE, "out": b"2 2 1", "ans": b""})
        self.assertEqual(status, OK, err)

    def test_table(self):
        for name, given, answer, status, says in CASES:
            with self.subTest(name):
                files = {}
                if given is not None:
                    files["in"] = given
                if answer is not None:
                    files["out"] = answer
                got, out, err = run("pyramid_check", "in", "out", files=files)
                self.assertEqual(got, status, out + err)
                self.assertIn(says, out.decode())
                self.assertEqual(out.count(b"\n"), 1, "one verdict line")
                self.assertEqual(err, b"")

    def test_command_line(self):
        for args in [(), ("in",), ("in", "out", "ans", "report", "more")]:
            with self.subTest(args=args):
                status, out, err = run("pyramid_check", *args)
                self.assertEqual(status, FAIL)
                self.assertEqual(out, b"")
                self.assertIn(b"pyramid_check: ", err)
        status, out, _ = run("pyramid_check", "--help")
        self.assertEqual(status, 0)
        self.assertIn(b"usage: pyramid_check IN OUT", out)


# The pyramid packages' output limit.
OUTPUT_LIMIT = 8 * 2 ** 20
# An address-space limit far below what reading a hostile output whole
# would take, and far above what the checker needs.
ADDRESS_SPACE = 64 * 2 ** 20


def hostile(head, unit, size=OUTPUT_LIMIT):
    return head + unit * ((size - len(head)) // len(unit))


class HostileOutputs(unittest.TestCase):
    """Outputs as large as the output limit, judged under an address-space
    limit below their size: the checker streams them and stops at the
    first value that cannot be right."""

    CASES = [
        # (name, output, verdict under the judges' calls, text)
        ("the count 1, then the same index again and again", hostile(b"1\n", b"2 "),
         PRESENTATION, "index 2 is repeated at line 2, column 3"),
        ("a huge count, then indices in no order", hostile(b"99999999999\n", b"2 1 "),
         PRESENTATION, "index 2 at line 2, column 5 breaks the descending order set by 2 1"),
        ("one token of digits", hostile(b"", b"7"), PRESENTATION, "does not match"),
        ("white space only", hostile(b"", b" \n\t"), PRESENTATION, "the count is missing"),
        ("a right answer, then white space", hostile(b"2\n2 1", b" \n"), OK, "ok: 2"),
        ("a right answer, then a letter", hostile(b"2\n2 1", b" ", OUTPUT_LIMIT - 1) + b"x", PRESENTATION,
         "found 'x'"),
    ]

    def limited(self, argv, stdin_path):
        limit = tooltest.address_space_limit(os.path.basename(argv[0]), ADDRESS_SPACE)
        with open(stdin_path, "rb") as given:
            return subprocess.run(argv, stdin=given, capture_output=True, timeout=120,
                                  preexec_fn=limit)

    def test_icpc_call_at_the_output_limit(self):
        for name, output, status, says in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory(prefix="tools-") as scratch:
                self.assertLessEqual(len(output), OUTPUT_LIMIT)
                paths = {f: os.path.join(scratch, f) for f in ("in", "ans", "out")}
                for f, data in (("in", THREE), ("ans", b""), ("out", output)):
                    with open(paths[f], "wb") as w:
                        w.write(data)
                feedback = os.path.join(scratch, "feedback") + os.sep
                os.makedirs(feedback)
                p = self.limited([os.path.join(tooltest.BIN_DIR, "pyramid_check"), paths["in"],
                                  paths["ans"], feedback], paths["out"])
                self.assertEqual(p.returncode, ICPC[status], p.stderr)
                with open(feedback + "judgemessage.txt") as f:
                    self.assertIn(says, f.read())


if __name__ == "__main__":
    main()
