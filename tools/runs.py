"""What tools/invoke, tools/stress and bench/run share about running
programs: where the built programs are, one run through tools/launch and
the one reader of its report, and the verdict rules.

    report, why = launch(launcher, ["--cpu-limit", "2", "--", program])
    report.exit, report.cpu, report.peak_kib, report.output ...

The report is read from a file only the launcher writes (its standard
output; the command it runs never holds it), at most REPORT_BYTES of it, and
any report that is not exactly the launcher's line (a missing field, a
number that is not one) is refused with a reason, never raised.
"""

import os
import re
import select
import signal
import subprocess
import tempfile
import unicodedata

import testset

MB = 1 << 20
# The most of the launcher's own output and messages ever read.
REPORT_BYTES = 1 << 16
# A run still going at this multiple of the time limit is stopped: only such
# a run shows that a solution exceeds the limit, not merely comes near it.
MARGIN = 1.5
# Stopped at the wall clock with less CPU time than this share of it: idle.
IDLE_SHARE = 0.1
VERDICTS = ["OK", "WA", "PE", "TL", "ILE", "ML", "OLE", "RE", "FAIL"]


def default_bin_dir():
    """build/release/bin of this checkout, or this folder when installed."""
    return testset.default_bin_dir()


def built(bin_dir, name):
    """The path of program `name` in `bin_dir` when it is built, else None."""
    path = os.path.join(bin_dir, name)
    return path if os.path.isfile(path) and os.access(path, os.X_OK) else None


def missing(bin_dir, names):
    return [name for name in names if not built(bin_dir, name)]


class ReportError(Exception):
    """The launcher's report is absent or not its line."""


# Every field of the report: name -> how its value is read.
_INT, _WORD = int, str
# The refused calls' names: "-", or at most four of the filter's words
# ("flock", "socket(AF_VSOCK)", "i386:5") with commas.
_CALLS = re.compile(r"-|[A-Za-z0-9_():]{1,40}(,[A-Za-z0-9_():]{1,40}){0,3}")
FIELDS = {"exit": _INT, "signal": _INT, "cpu_ns": _INT, "wall_ns": _INT, "maxrss_kib": _INT,
          "run_rss_kib": _INT, "stopped": ("none", "cpu", "wall"), "enomem": _INT,
          "enomem_beyond": _INT, "left": _INT, "huge_kib": _INT,
          "group": ("none", "v1", "v2"), "group_peak_kib": _INT, "group_limit_hit": _INT,
          "pids_hit": _INT, "box": ("none", "tmpfs", "dir"), "box_kib": _INT,
          "output": ("none", "file", "large", "other"), "output_bytes": _INT,
          "stderr_bytes": _INT, "refused": _INT, "refused_calls": _CALLS}


# A number of the report: ASCII digits only (str.isdigit admits others, such
# as '²', that int() refuses), a sign at most once.
_NUMBER = re.compile(r"-?[0-9]{1,19}")


def parse_report(text):
    """The launcher's one line as {field: value}; ReportError otherwise."""
    lines = text.splitlines()
    if len(lines) != 1:
        raise ReportError(f"{len(lines)} lines instead of one")
    report = {}
    for word in lines[0].split():
        name, sep, value = word.partition("=")
        if not sep or name not in FIELDS or name in report:
            raise ReportError(f"unexpected field {word[:40]!r}")
        kind = FIELDS[name]
        if kind is _INT:
            if not _NUMBER.fullmatch(value):
                raise ReportError(f"{name} is not a number: {value[:40]!r}")
            report[name] = int(value)
        elif kind is _CALLS:
            if not _CALLS.fullmatch(value):
                raise ReportError(f"{name} is not a list of calls: {value[:40]!r}")
            report[name] = value
        elif value in kind:
            report[name] = value
        else:
            raise ReportError(f"{name} is not one of {'/'.join(kind)}: {value[:40]!r}")
    absent = [name for name in FIELDS if name not in report]
    if absent:
        raise ReportError(f"no {', '.join(absent)}")
    return Report(report)


class Report:
    """How one run ended, from the launcher's report."""

    def __init__(self, fields):
        self.fields = fields
        self.exit = fields["exit"]
        self.signal = fields["signal"] or None
        self.cpu = fields["cpu_ns"] / 1e9
        self.wall = fields["wall_ns"] / 1e9
        self.stopped = fields["stopped"]
        self.enomem = fields["enomem"]
        self.enomem_beyond = fields["enomem_beyond"]
        self.left = fields["left"]
        self.group = fields["group"]
        self.group_limit_hit = fields["group_limit_hit"]
        self.pids_hit = fields["pids_hit"]
        self.box = fields["box"]
        self.output = fields["output"]
        self.output_bytes = fields["output_bytes"]
        self.huge_kib = fields["huge_kib"]
        self.refused = fields["refused"]
        calls = fields["refused_calls"]
        self.refused_calls = [] if calls == "-" else calls.split(",")
        self.process_peak_kib = fields["maxrss_kib"]
        if self.group != "none":
            # Every page charged to the run's group (whatever it left in the
            # box too), but for its answer's: box_kib is the part of the
            # peak that the collected output holds, as the launcher weighs
            # it; the input, which the launcher copied in, was never charged
            # to the group.
            self.peak_kib = max(0, fields["group_peak_kib"] - fields["box_kib"])
            self.together = True
        else:
            # The larger of one process's peak and the whole run's sampled sum.
            self.peak_kib = max(self.process_peak_kib, fields["run_rss_kib"])
            self.together = self.peak_kib > self.process_peak_kib

    def failed(self):
        return bool(self.signal) or self.exit != 0

    def ended(self):
        if self.signal:
            try:
                name = signal.Signals(self.signal).name
            except ValueError:
                name = "?"
            return f"signal {self.signal} ({name})"
        return f"exit status {self.exit}"


def no_run():
    """A Report for a cell whose run gave none."""
    fields = {name: (kind[0] if isinstance(kind, tuple) else "-" if kind is _CALLS else 0)
              for name, kind in FIELDS.items()}
    fields["exit"] = -1
    return Report(fields)


def read_bounded(f, size=REPORT_BYTES, last=False):
    """At most `size` bytes of the open file `f`, the first or the last."""
    f.seek(0, os.SEEK_END)
    length = f.tell()
    f.seek(max(0, length - size) if last else 0)
    return f.read(size)


# The launcher's last words when the setup failed before the program's exec
# (the group, the user, the sandbox, a filter), and what follows them: the
# last line of the command's stderr.
NEVER_STARTED = "launch: the program never started: "


def never_started(why):
    """What kept the program from starting, from launch()'s `why`; None when
    that is not why there is no report."""
    at = why.find(NEVER_STARTED)
    return None if at < 0 else why[at + len(NEVER_STARTED):].removesuffix(")")


def launch(launcher, arguments, timeout=None, pass_fds=()):
    """Runs `launcher arguments` (its options, "--", the command); returns
    (Report, "") or (None, why not).  Its output and messages are read from
    files, each at most REPORT_BYTES."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        try:
            p = subprocess.Popen([launcher] + arguments, stdin=subprocess.DEVNULL, stdout=out,
                                 stderr=err, pass_fds=pass_fds, start_new_session=True)
        except OSError as e:
            return None, f"cannot start the launcher: {e.strerror}"
        status = wait(p, timeout)
        if status is None:
            return None, "the launcher did not end"
        text = read_bounded(out).decode(errors="replace")
        said = last_line(read_bounded(err, last=True))
    if status == 0:
        try:
            return parse_report(text), ""
        except ReportError as e:
            why = str(e)
    else:
        why = f"signal {-status}" if status < 0 else f"exit status {status}"
    return None, f"the launcher gave no report ({why}" + (f": {said})" if said else ")")


def wait(p, timeout=None):
    """The exit status of the Popen `p` (minus the signal that ended it), or
    None when it outlived `timeout` seconds: it is then killed and reaped.
    Popen.wait with a timeout polls, sleeping up to 50 ms between looks, which
    added a third to a short run; a process descriptor wakes at the end."""
    if timeout is None:
        return p.wait()
    try:
        fd = os.pidfd_open(p.pid)
    except (AttributeError, OSError):
        fd = None
    if fd is not None:
        try:
            ready = select.poll()
            ready.register(fd, select.POLLIN)
            ended = bool(ready.poll(max(0, int(timeout * 1000))))
        finally:
            os.close(fd)
        if ended:
            return p.wait()
    else:
        try:
            return p.wait(timeout)
        except subprocess.TimeoutExpired:
            pass
    p.kill()
    p.wait()
    return None


def printable(text):
    """`text` with every control or format character but the line break
    escaped (C0, DEL, C1, and such as the bidirectional overrides, which
    reorder what a terminal shows), so that a program's words cannot move the
    cursor, rewrite a terminal or turn a line of the table around."""
    out = []
    for c in text:
        if c == "\n" or unicodedata.category(c) not in _HIDDEN:
            out.append(c)
        else:
            code = ord(c)
            out.append(f"\\x{code:02x}" if code < 0x100 else f"\\u{code:04x}")
    return "".join(out)


# Unicode's control, format, private, unassigned, surrogate, line and
# paragraph separator categories.
_HIDDEN = {"Cc", "Cf", "Co", "Cn", "Cs", "Zl", "Zp"}


# The most of a program's words shown in a verdict's detail.
SAID = 300


def last_line(data):
    """The last line of `data` (bytes), escaped, at most SAID characters."""
    lines = printable(data.decode(errors="replace")).strip().splitlines()
    return lines[-1].strip()[-SAID:] if lines else ""


class Limits:
    """The limits one verdict is judged against; seconds and MB."""

    def __init__(self, time_limit, wall_limit, memory_limit, output_limit):
        self.time = time_limit
        self.wall = wall_limit
        self.memory = memory_limit
        self.output = output_limit


def classify(run, limits, message):
    """(verdict, detail) decided by the run alone, or (None, "") when its
    output is to be judged.  The rules, the same for every task, in order:
      OLE  SIGXFSZ ended it, or its output file passed the output limit
      ML   a measured peak above the memory limit, or the control group's
           OOM killer ended a process (the kernel's reclaim at the limit
           costs CPU time of its own, so that a run held at the limit may
           also be stopped at the time limit: this comes before every TL)
      TL   stopped at MARGIN times the time limit of CPU time (or SIGXCPU),
           or at the wall clock while busy
      ILE  stopped at the wall clock having used under IDLE_SHARE of it
      TL   ended by itself above the time limit
      ML   a failed run in which a memory limit was seen to stop something:
           the group's limit reached, or an allocation refused at the
           address-space limit that the machine could have granted (one it
           never could, such as 1 TiB, or an ENOMEM below the limit, is the
           program's own doing: RE)
      RE   any other failed run (non-zero exit or a signal), naming the
           system calls the filter refused it, if any
    `message` is the program's last words on stderr, escaped."""
    if run.signal == signal.SIGXFSZ or run.output == "large" or (
            run.output_bytes > limits.output * MB):
        return "OLE", f"output past {limits.output} MB"
    said = f": {message}" if message else ""
    if run.peak_kib > limits.memory * 1024:
        return "ML", (f"peak memory {run.peak_kib / 1024:.1f} MB"
                      + (", the run's processes together" if run.together else ""))
    if run.group_limit_hit == 2:
        return "ML", f"{run.ended()} after the memory limit's OOM killer ended a process{said}"
    if run.stopped == "cpu" or run.signal == signal.SIGXCPU:
        return "TL", f"still running at {MARGIN * limits.time:g} s of CPU time: stopped"
    if run.stopped == "wall":
        if run.cpu < IDLE_SHARE * run.wall:
            return "ILE", f"idle: {run.cpu:.2f} s of CPU time at the wall-clock bound"
        return "TL", f"still running at the wall-clock bound, {limits.wall:g} s: stopped"
    if run.cpu > limits.time:
        return "TL", (f"ended by itself at {run.cpu:.2f} s of CPU time, under "
                      f"{MARGIN:g} x the limit")
    if run.failed():
        if run.enomem or run.group_limit_hit:
            return "ML", f"{run.ended()} after an allocation failed at the memory limit{said}"
        return "RE", run.ended() + refusals(run) + said
    return None, ""


def refusals(run):
    """The words on the system calls the filter refused a run, or ""."""
    if not run.refused:
        return ""
    some = "a refused system call" if run.refused == 1 else f"{run.refused} refused system calls"
    named = ", ".join(run.refused_calls)
    return f" after {some}" + (f" ({named})" if named else "")


def missing_output(run):
    """The verdict and detail of a run whose output file is absent or not a
    plain file, the same for every task; None when there is a file to judge."""
    if run.output == "none":
        return "WA", "no output file"
    if run.output == "other":
        return "WA", "the output is not a plain file (a link, folder or special file)"
    return None
