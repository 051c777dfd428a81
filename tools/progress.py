"""What invoke, stress and package share about running many jobs at once and
showing them go: a pool of worker threads that hands back the results in the
jobs' own order or as they end, a progress display, and colour.

    shown = Progress(sys.stdout, total=len(jobs), unit="runs")
    for index, result in in_order(jobs, workers=4, done=lambda i, r: shown.step(text)):
        shown.item(f"test {index}: ...")
    shown.close()

A job is a callable of no argument; each runs in a thread of its own (the
work itself is in child processes, so the threads only wait), and the jobs
start in their order.  `in_order` yields (index, result) in the jobs' order
whatever order they end in, so a report made from it is the same for every
number of workers; `done` is called in the calling thread as each job ends,
in the order they end.  `as_done` yields (index, result) as each job ends,
for a caller that starts the jobs in one order and shows them in another.

On a terminal the progress is one line that is rewritten as jobs end
("[17/90 runs] 06 bounds_solver WA") and erased at the end; anywhere else
(a pipe, a file) each finished item is one line of its own, in order, and
nothing is rewritten.  Colour, only on a terminal (and not with NO_COLOR set
or TERM=dumb), marks the verdicts: green OK, red a wrong answer, yellow a
limit, magenta a crash or a judge error.
"""

import concurrent.futures
import os
import shutil

# The escape sequences of the colours, and the verdicts each marks.
_CODES = {"green": "32", "red": "31", "yellow": "33", "magenta": "35", "bold": "1"}
_VERDICT_COLOURS = {"OK": "green", "ok": "green", "WA": "red", "PE": "red", "wrong": "red",
                    "FAILED": "red", "TL": "yellow", "ILE": "yellow", "ML": "yellow",
                    "OLE": "yellow", "RE": "magenta", "FAIL": "magenta", "CE": "magenta"}


def default_jobs():
    """The cores this process may run on."""
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except (AttributeError, OSError):
        return max(1, os.cpu_count() or 1)


def is_terminal(stream):
    try:
        return stream.isatty()
    except (AttributeError, ValueError):
        return False


def colour_wanted(stream):
    return (is_terminal(stream) and not os.environ.get("NO_COLOR")
            and os.environ.get("TERM", "") != "dumb")


class Painter:
    """Colours words for one stream: nothing at all where it is not a
    terminal, so that a pipe or a file gets plain bytes."""

    def __init__(self, stream):
        self.on = colour_wanted(stream)

    def paint(self, text, colour):
        if not self.on or not text or colour not in _CODES:
            return text
        return f"\x1b[{_CODES[colour]}m{text}\x1b[0m"

    def verdict(self, text):
        """`text` whose first word is a verdict, that word coloured; the
        rest, and any padding, as it was."""
        word = text.split(" ", 1)[0].strip()
        colour = _VERDICT_COLOURS.get(word)
        if colour is None:
            return text
        at = text.index(word)
        return text[:at] + self.paint(word, colour) + text[at + len(word):]


class Progress:
    """The progress of `total` jobs on `stream`: a line rewritten in place on
    a terminal, a line per finished item elsewhere."""

    def __init__(self, stream, total, unit="runs"):
        self.stream = stream
        self.total = total
        self.unit = unit
        self.done = 0
        self.live = is_terminal(stream)
        self.shown = False
        self.painter = Painter(stream)

    def step(self, text=""):
        """One job has ended; `text` says which and how (a verdict first)."""
        self.done += 1
        if not self.live:
            return
        width = shutil.get_terminal_size((80, 24)).columns
        head = f"[{self.done}/{self.total} {self.unit}] "
        # Cut before colouring: the escapes take no columns.
        text = text[:max(0, width - 1 - len(head))]
        self.stream.write("\r\x1b[K" + head + self.painter.verdict(text))
        self.stream.flush()
        self.shown = True

    def item(self, text):
        """An item (a test, with all its runs) has ended, in order: a line of
        its own where nothing is rewritten."""
        if self.live:
            return
        self.stream.write(text + "\n")
        self.stream.flush()

    def close(self):
        """Erases the rewritten line, so that what follows starts clean."""
        if self.live and self.shown:
            self.stream.write("\r\x1b[K")
            self.stream.flush()
        self.shown = False


def _ended(jobs, workers):
    """Runs the callables `jobs`, at most `workers` at once and started in
    their order, and yields (index, future) as each ends; with one worker,
    in their order, each job started only once the one before is taken.
    The jobs not yet started when the caller stops are dropped and the
    running ones waited for."""
    jobs = list(jobs)
    if workers <= 1:
        for index, job in enumerate(jobs):
            future = concurrent.futures.Future()
            try:
                future.set_result(job())
            except Exception as error:
                future.set_exception(error)
            yield index, future
        return
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=workers)
    try:
        futures = {pool.submit(job): index for index, job in enumerate(jobs)}
        for future in concurrent.futures.as_completed(futures):
            yield futures[future], future
    finally:
        pool.shutdown(wait=True, cancel_futures=True)


def in_order(jobs, workers, done=None):
    """Runs the callables `jobs`, at most `workers` at once, and yields
    (index, result) in index order; `done(index, result)` as each ends.  An
    exception of a job is raised here, in its turn; the jobs not yet started
    are then dropped and the running ones waited for."""
    ready, following = {}, 0
    for index, future in _ended(jobs, workers):
        ready[index] = future
        if done and future.exception() is None:
            done(index, future.result())
        while following in ready:
            yield following, ready.pop(following).result()
            following += 1


def as_done(jobs, workers):
    """Runs the callables `jobs`, at most `workers` at once and started in
    their order, and yields (index, result) as each ends.  An exception of a
    job is raised here once it ends; the jobs not yet started are then
    dropped and the running ones waited for."""
    for index, future in _ended(jobs, workers):
        yield index, future.result()


def pick(names, wanted):
    """The indices of the tests `wanted` names among `names` (in order, each
    once): a test's own name, its number counted from 1 (`3`, `03`), or a
    range of numbers (`3-7`).  ValueError names the first that is none."""
    chosen = set()
    for word in wanted:
        if word in names:
            chosen.add(names.index(word))
            continue
        first, dash, last = word.partition("-")
        try:
            low = int(first)
            high = int(last) if dash else low
        except ValueError:
            raise ValueError(f"no test {word!r} (a name, a number or a range such as 3-7)")
        if not 1 <= low <= high <= len(names):
            raise ValueError(f"no test {word!r}: the tests are numbered 1 to {len(names)}")
        chosen.update(range(low - 1, high))
    return sorted(chosen)
