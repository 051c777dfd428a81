# End-to-end cases for prefix_solver.
from e2e import DIRECTORY, FULL, MISSING, ok, refuse

PROGRAM = "prefix_solver"
INPUT, OUTPUT = "army.in", "army.out"


def answers(*values: int) -> bytes:
    """The output line: the numbers, single spaces between, a line feed."""
    return (" ".join(str(v) for v in values) + "\n").encode()


def equal_bytes(n: int) -> bytes:
    """The answers for a line of n equal bytes."""
    return answers(*(2 * min(j, n - 1 - j) + 1 for j in range(n)))


CASES = [
    # Empty lines write nothing at all.
    ok("empty file", b"", b""),
    ok("a single line feed", b"\n", b""),
    ok("line feed then more lines", b"\nabc\n", b""),
    ok("CR LF only", b"\r\n", b""),

    # Answers per byte position.
    ok("one byte", b"x", answers(1)),
    ok("ba", b"ba", answers(1, 0)),
    ok("abc", b"abc", answers(1, 3, 0)),
    ok("abab", b"abab", answers(1, 3, 1, 0)),
    ok("abaaba: a longer stretch past a mismatching byte", b"abaaba",
       answers(1, 3, 5, 1, 3, 1)),
    ok("abacaba", b"abacaba\n", answers(1, 3, 5, 7, 1, 3, 1)),
    ok("aaaaa", b"aaaaa", equal_bytes(5)),
    ok("aaaaaa", b"aaaaaa", equal_bytes(6)),
    # Position 2 of aaaba: lengths 1 and 5 qualify, 3 does not.
    ok("qualifying lengths with a gap", b"aaaba", answers(1, 3, 5, 0, 1)),
    ok("a later copy of the first byte alone gives 1", b"abcab", answers(1, 3, 5, 1, 0)),

    # Only the first line counts; one CR right before its line feed is dropped.
    ok("abc CR LF then further lines", b"abc\r\nabcabc\r\nzzz\n", answers(1, 3, 0)),
    ok("abc with no line feed", b"abc", answers(1, 3, 0)),
    ok("abc LF", b"abc\n", answers(1, 3, 0)),
    ok("ab CR c with no line feed", b"ab\rc", answers(1, 3, 0, 0)),
    ok("CR as the last byte, no line feed", b"ab\r", answers(1, 3, 0)),
    ok("only a CR", b"\r", answers(1)),
    ok("two CRs before the line feed: one stays", b"ab\r\r\n", answers(1, 3, 0)),
    ok("CR at the start stays", b"\rab\n", answers(1, 3, 0)),
    ok("CR LF later in the file is not looked at", b"ab\nc\r\n", answers(1, 0)),

    # Every byte value is an ordinary position.
    ok("NUL bytes", b"\0a\0\0a\0", answers(1, 3, 5, 1, 3, 1)),
    ok("NUL only", b"\0", answers(1)),
    ok("bytes above 127", b"\xff\xfe\xff", answers(1, 3, 1)),
    ok("a multi-byte character takes several positions", "é".encode() + b"a",
       answers(1, 3, 0)),
    ok("white space is ordinary", b" \t \t ", answers(1, 3, 5, 3, 1)),

    # Long lines: many output blocks, and a line feed far into the file.
    ok("40000 equal bytes", b"a" * 40000 + b"\n", equal_bytes(40000)),
    ok("long line, CR LF, then a long tail", b"b" * 30000 + b"\r\n" + b"a" * 50000,
       equal_bytes(30000)),
    ok("stale output is replaced", b"x", answers(1), stale=b"y" * 100000),
    ok("no output file beforehand", b"ab", answers(1, 0), stale=None),

    # Refusals: one line on stderr, exit status 1, an empty army.out.
    refuse("missing input", MISSING, "cannot open", stale=None),
    refuse("missing input, stale output", MISSING, "cannot open"),
    refuse("input is a directory", DIRECTORY, "directory"),
    refuse("output is a directory", b"abc", "cannot create", file="army.out",
           output=DIRECTORY),
    refuse("output on a full disk", b"abc", "cannot write", file="army.out", output=FULL),
]
