"""End-to-end cases for the batch programs.

A table is a Python module that defines

    PROGRAM = "tree_solver"          # the executable's name
    INPUT, OUTPUT = "pyramid.in", "pyramid.out"
    CASES = [ok(...), refuse(...), ...]

and runner.py runs every case in a fresh scratch directory: it writes the
input file, leaves a stale output file in place (so a program that appends
instead of truncating fails), starts the program with no arguments and an
empty stdin, and checks the exit status, stdout, stderr and the output file's
bytes.

A success (ok) must exit 0, write nothing to stdout or stderr, and leave
exactly the expected bytes in the output file.  A refusal must exit 1, write
nothing to stdout, write exactly one line "PROGRAM: FILE: reason" to stderr,
and leave the output file empty (where it is a regular file at all).  A case
made with ok_or_refuse may end either way, and is checked as the one it is.

A case may also set what the program starts with: links, sparse files and
held-open pipes in place of files, descriptors closed at start, resource
limits, reads of the input that fail part-way (a preloaded shim), or the
k-th allocation of the run failing, or every one from the k-th on (another
preloaded shim).  A case whose setting cannot be made here is reported as
SKIPPED with the reason, never passed silently.
"""

from dataclasses import dataclass, field
from typing import Optional, Union


class _Special:
    def __init__(self, name: str):
        self.name = name

    def __repr__(self) -> str:
        return self.name


MISSING = _Special("MISSING")      # no such file
DIRECTORY = _Special("DIRECTORY")  # a directory stands where the file should
FULL = _Special("FULL")            # a link to /dev/full: every write fails

STALE = b"stale output left from an earlier run\n"
# The status of a case that may succeed or refuse.
EITHER = -1


@dataclass(frozen=True)
class Link:
    """A symbolic link to `target`: an absolute path, or a name in the
    scratch directory."""
    target: str


@dataclass(frozen=True)
class HardLink:
    """A second name for the scratch directory's file `target`."""
    target: str


@dataclass(frozen=True)
class Sparse:
    """A file of `size` bytes that starts with `head`, the rest NUL bytes
    that take no room on disk."""
    size: int
    head: bytes = b""


@dataclass(frozen=True)
class HeldPipe:
    """A FIFO that already holds `data` (at most 64 KiB), whose writer keeps
    it open until the program has ended: it never reads an end of file."""
    data: bytes


Content = Union[bytes, _Special, Link, HardLink, HeldPipe, Sparse]


@dataclass
class Case:
    name: str
    input: Content
    status: int
    expect: Optional[bytes] = None      # output bytes, for a success
    file: Optional[str] = None          # file named by a refusal message
    says: Optional[str] = None          # text the refusal message must hold
    output: Optional[Content] = None    # None: a stale regular file
    stale: Optional[bytes] = STALE      # None: no output file beforehand
    extra: dict = field(default_factory=dict)  # more files for the scratch dir
    timeout: float = 120.0
    after: dict = field(default_factory=dict)  # name -> bytes it holds after the run
    closed: tuple = ()                  # descriptors closed at start, of 0, 1, 2
    limits: dict = field(default_factory=dict)  # resource.RLIMIT_* -> value
    fail_reads_after: Optional[int] = None  # reads of the input fail with EIO
                                        # once this many bytes were read
    fail_allocation: Optional[int] = None  # the k-th allocation after main
                                        # starts fails (k from 1)
    fail_allocations_from: Optional[int] = None  # every allocation from the
                                        # k-th on fails
    most_allocations: Optional[int] = None  # the run makes at most this many
    unsanitized: Optional[str] = None   # why a sanitizer build does not run it


def ok(name: str, input: Content, expect: bytes, **kw) -> Case:
    """The program succeeds and writes exactly `expect`."""
    return Case(name, input, 0, expect=expect, **kw)


def refuse(name: str, input: Content, says: Optional[str] = None,
           file: Optional[str] = None, **kw) -> Case:
    """The program refuses with one message about `file` (default: the
    input file) that contains `says`."""
    return Case(name, input, 1, says=says, file=file, **kw)


def ok_or_refuse(name: str, input: Content, expect: bytes, **kw) -> Case:
    """The program either succeeds with exactly `expect` or refuses with one
    message about the input or the output file."""
    return Case(name, input, EITHER, expect=expect, **kw)


def pairs(*values: int, count: Optional[int] = None) -> bytes:
    """A pyramid input: the count (by default half the values) and then the
    values, one pair per line."""
    n = len(values) // 2 if count is None else count
    lines = [str(n)]
    for i in range(0, len(values) - 1, 2):
        lines.append(f"{values[i]} {values[i + 1]}")
    if len(values) % 2:
        lines.append(str(values[-1]))
    return ("\n".join(lines) + "\n").encode()
