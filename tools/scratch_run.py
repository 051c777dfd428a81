"""One program run in a fresh scratch folder, the way a judge runs it: the
input files written into an empty folder, the program started there with no
arguments and standard input on /dev/null, then its exit status, standard
output, standard error and output file read back.

    r = run("build/release/bin/tree_solver", {"pyramid.in": b"1\n0 0\n"}, "pyramid.out")
    r.status == 0 and r.output == b"0\n\n" and r.stderr == b""

`status` is the exit status, minus the signal number for a process killed by
a signal, and None when the run outlived `timeout` (the process is killed
then).  `timeout` bounds the run's CPU time (RLIMIT_CPU, unless `limits` sets
one), which the machine's load does not move; the wall clock, which a busy
machine stretches many times over, stops a run that waits, at WALL_FACTOR
times `timeout`.  `output` is None when the program left no output file, so
a missing file and an empty one stay apart.  `limits` maps resource.RLIMIT_*
to a value set as both the soft and the hard limit in the child only.
"""
import contextlib
import dataclasses
import math
import os
import resource
import shutil
import signal
import subprocess
import tempfile
import time
from typing import Callable, Dict, Mapping, Optional, Sequence, Union

# The wall clock against a run's CPU-time bound.  Beside scripts/load and
# others' builds (a load average of 65-73 on 8 cores) a run was given 3.6-5.7%
# of a core (16.3 s of CPU time in 284 s, 16.8 s in 461 s); at 5% of a core a
# run reaches its CPU-time bound as the wall clock reaches its own.
WALL_FACTOR = 20


@dataclasses.dataclass
class Result:
    status: Optional[int]
    stdout: bytes
    stderr: bytes
    output: Optional[bytes]
    seconds: float

    @property
    def timed_out(self) -> bool:
        return self.status is None

    def describe(self, limit: int = 200) -> str:
        """The status and the start of both streams, for a failure report."""
        if self.status is None:
            how = "timed out"
        elif self.status < 0:
            how = f"killed by signal {-self.status}"
        else:
            how = f"exit status {self.status}"
        return f"{how}, stdout {self.stdout[:limit]!r}, stderr {self.stderr[:limit]!r}"


def _preexec(limits: Mapping[int, int], then: Optional[Callable[[], None]],
             cpu_seconds: Optional[int]):
    if not limits and then is None and cpu_seconds is None:
        return None

    def setup() -> None:
        if cpu_seconds is not None:
            resource.setrlimit(resource.RLIMIT_CPU, (cpu_seconds, cpu_seconds + 1))
        for which, value in limits.items():
            resource.setrlimit(which, (value, value))
        if then is not None:
            then()
    return setup


def _bound_cpu(pid: int, seconds: int) -> None:
    """RLIMIT_CPU on the started process `pid` (SIGXCPU at `seconds`,
    SIGKILL a second later for a program that ignores it), unless it has a
    bound of its own.  Set from outside: a function run between fork and
    exec makes the start of every run several times slower on a loaded
    machine (1.9 s against 0.37 s at a load average of 72).  What the
    program does in the moment before, a process it forks then, is not
    bounded; the programs run here fork nothing."""
    try:
        if resource.prlimit(pid, resource.RLIMIT_CPU)[0] == resource.RLIM_INFINITY:
            resource.prlimit(pid, resource.RLIMIT_CPU, (seconds, seconds + 1))
    except ProcessLookupError:
        pass  # it has ended already


def run_in(folder: str, argv: Union[str, Sequence[str]], files: Mapping[str, bytes],
           output: Optional[str] = None, *, timeout: Optional[float] = None,
           limits: Mapping[int, int] = {}, env: Optional[Dict[str, str]] = None,
           preexec: Optional[Callable[[], None]] = None) -> Result:
    """Runs argv in `folder`, which the caller owns, after writing `files`
    into it.  Anything already in the folder stays; use run() for a fresh one."""
    argv = [argv] if isinstance(argv, str) else list(argv)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    cpu_seconds = None
    if timeout is not None and resource.RLIMIT_CPU not in limits:
        cpu_seconds = max(1, math.ceil(timeout))
    # prlimit is Linux's; elsewhere the bound is set in the child.
    outside = cpu_seconds is not None and hasattr(resource, "prlimit")
    start = time.perf_counter()
    with subprocess.Popen(argv, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env,
                          preexec_fn=_preexec(limits, preexec,
                                              None if outside else cpu_seconds)) as p:
        if outside:
            _bound_cpu(p.pid, cpu_seconds)
        try:
            stdout, stderr = p.communicate(
                timeout=None if timeout is None else WALL_FACTOR * timeout)
            status = p.returncode
            if cpu_seconds is not None and status == -signal.SIGXCPU:
                status = None
        except subprocess.TimeoutExpired:
            p.kill()
            stdout, stderr = p.communicate()
            status = None
    seconds = time.perf_counter() - start
    got = None
    if output is not None:
        path = os.path.join(folder, output)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                got = f.read()
    return Result(status, stdout, stderr, got, seconds)


@contextlib.contextmanager
def scratch(prefix: str = "run-", parent: Optional[str] = None):
    """A new empty folder, removed with everything in it on leaving."""
    folder = tempfile.mkdtemp(prefix=prefix, dir=parent)
    try:
        yield folder
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run(argv: Union[str, Sequence[str]], files: Mapping[str, bytes],
        output: Optional[str] = None, **options) -> Result:
    """run_in() on a fresh scratch folder that is removed afterwards; a
    `parent` option names where the folder is made."""
    with scratch(parent=options.pop("parent", None)) as folder:
        return run_in(folder, argv, files, output, **options)
