"""What tools/package and tools/invoke share: the two tasks, the test list,
the solvers' tags, the army contract and the package manifest.

A test list is plain text, one test per line; blank lines and text from a
"#" (at the start or after white space) to the end of the line are ignored.
A line is either
  - a generator command, `pyramid_gen ARGS` or `army_gen ARGS`, which must
    name its --seed (the generator of the list's task only), or
  - a file path relative to the list's folder (a hand-written test beside the
    list, or ../../examples/...).

A tags file gives each solver's tag, one "SOLVER TAG" pair a line, with the
same comment rules; exactly one solver is the main one."""

import hashlib
import os
import re

TASKS = {
    "pyramid": {"input": "pyramid.in", "output": "pyramid.out", "generator": "pyramid_gen"},
    "army": {"input": "army.in", "output": "army.out", "generator": "army_gen"},
}
GENERATORS = {task_info["generator"] for task_info in TASKS.values()}

TAGS = ["main", "correct", "time-limit-exceeded", "wrong-answer"]

MANIFEST = "manifest.txt"
TAGS_FILE = "tags"
TESTS = "tests"

# prefix_solver reads at most this many bytes of a line.
ARMY_LONGEST_LINE = 2147483647


class ListError(Exception):
    """A test list, tags file or manifest that cannot be used, with where."""


def default_bin_dir():
    """The folder of this file when the programs lie beside it (an installed
    copy), else build/release/bin of the checkout this file belongs to."""
    here = os.path.dirname(os.path.abspath(__file__))
    if os.access(os.path.join(here, "pyramid_check"), os.X_OK):
        return here
    return os.path.join(os.path.dirname(here), "build", "release", "bin")


def strip_comment(text):
    cut = len(text)
    for i, c in enumerate(text):
        if c == "#" and (i == 0 or text[i - 1].isspace()):
            cut = i
            break
    return text[:cut].strip()


def meaningful_lines(path):
    """(line number, text without comment) of every non-blank line of `path`."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except (OSError, UnicodeDecodeError) as e:
        raise ListError(f"{path}: cannot read: {e}")
    for number, raw in enumerate(lines, 1):
        text = strip_comment(raw)
        if text:
            yield number, text


class Entry:
    """One test of a list: `line` as written (comment removed) and either the
    generator's argument vector or the file's path."""

    def __init__(self, line, generator=None, path=None):
        self.line = line
        self.generator = generator
        self.path = path


def read_list(path, task):
    entries = []
    folder = os.path.dirname(os.path.abspath(path))
    own = TASKS[task]["generator"]
    for number, text in meaningful_lines(path):
        where = f"{path}:{number}"
        words = " ".join(text.split())
        tokens = words.split(" ")
        if tokens[0] in GENERATORS:
            if tokens[0] != own:
                raise ListError(f"{where}: {tokens[0]} does not write {task} tests")
            if "--seed" not in tokens[1:]:
                raise ListError(f"{where}: a generator line names its --seed, so the test "
                                "does not change when a default does")
            entries.append(Entry(words, generator=tokens))
            continue
        if len(tokens) > 1:
            raise ListError(f"{where}: '{text}' is neither a file nor a {own} command")
        if os.path.isabs(text):
            raise ListError(f"{where}: '{text}': a file is named relative to the list's folder")
        file_path = os.path.normpath(os.path.join(folder, text))
        if not os.path.isfile(file_path):
            raise ListError(f"{where}: '{text}': no such file ({file_path})")
        entries.append(Entry(text, path=file_path))
    if not entries:
        raise ListError(f"{path}: the list holds no test")
    return entries


def read_tags(path):
    """{solver: tag}, in the file's order."""
    tags = {}
    for number, text in meaningful_lines(path):
        where = f"{path}:{number}"
        words = text.split()
        if len(words) != 2:
            raise ListError(f"{where}: expected 'SOLVER TAG', got '{text}'")
        solver, tag = words
        if tag not in TAGS:
            raise ListError(f"{where}: unknown tag '{tag}' (tags: {', '.join(TAGS)})")
        if "/" in solver or solver in (".", ".."):
            raise ListError(f"{where}: '{solver}' is not a program name")
        if solver in tags:
            raise ListError(f"{where}: {solver} is tagged twice")
        tags[solver] = tag
    mains = [s for s, t in tags.items() if t == "main"]
    if len(mains) != 1:
        raise ListError(f"{path}: exactly one solver is tagged main, not {len(mains)}")
    return tags


def main_solver(tags):
    return next(s for s, t in tags.items() if t == "main")


def army_violation(data):
    """Why `data` breaks the army contract, or None.  The contract: one line,
    that is, no line feed but possibly a last byte that is one (a carriage
    return right before it ends the line too), and at most
    ARMY_LONGEST_LINE bytes in the line.  Any other byte, a carriage return
    elsewhere, NUL or a byte above 127, is one position."""
    feed = data.find(b"\n")
    if feed != -1 and feed != len(data) - 1:
        return (f"byte {feed + 1} of {len(data)} is a line feed with more bytes after it: "
                "a test is one line, and nothing after its first line feed is read")
    length = len(data)
    if feed != -1:
        length -= 2 if data.endswith(b"\r\n") else 1
    if length > ARMY_LONGEST_LINE:
        return f"the line holds {length} bytes, more than {ARMY_LONGEST_LINE}"
    return None


def army_line_length(data):
    """Positions in the line of a valid army test."""
    if data.endswith(b"\r\n"):
        return len(data) - 2
    if data.endswith(b"\n"):
        return len(data) - 1
    return len(data)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def short_name(line, task):
    """A test's name beside its number in the judge formats, from its list
    line: a file by its name without extension (the task's example,
    examples/TASK.in, as "example"), a generator line by its shape and size
    ("chain-100004"; the shape alone when the line leaves the size to the
    generator's default).  Lower-case letters, digits and inner hyphens, as the
    ICPC format's test names allow."""
    words = line.split()
    if words[0] in GENERATORS:
        def value(option, fallback):
            return words[words.index(option) + 1] if option in words[1:-1] else fallback
        size = value("--n" if words[0] == "pyramid_gen" else "--length", "")
        name = f"{value('--shape', 'random')}-{size}"
    else:
        stem = os.path.splitext(os.path.basename(line))[0]
        is_example = (stem == os.path.splitext(TASKS[task]["input"])[0]
                      and os.path.basename(os.path.dirname(line)) == "examples")
        name = "example" if is_example else stem
    name = re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-")[:40].strip("-")
    return name or "test"


def test_name(index, count):
    """Two digits at least, more when the package holds more tests."""
    return f"{index:0{max(2, len(str(count)))}d}"


def write_manifest(path, task, rows):
    """rows: (name, test bytes, answer bytes, line) per test."""
    with open(path, "w", encoding="utf-8") as f:
        f.write(f"task {task}\n")
        f.write("# test  bytes  sha256  answer-bytes  answer-sha256  line\n")
        for name, test, answer, line in rows:
            f.write(f"{name} {len(test)} {sha256(test)} {len(answer)} {sha256(answer)} {line}\n")


class ManifestRow:
    def __init__(self, fields):
        self.name = fields[0]
        self.size = int(fields[1])
        self.sha256 = fields[2]
        self.answer_size = int(fields[3])
        self.answer_sha256 = fields[4]
        self.line = fields[5]


def read_manifest(folder):
    """(task, [ManifestRow]) of the package in `folder`."""
    path = os.path.join(folder, MANIFEST)
    task, rows = None, []
    for number, text in meaningful_lines(path):
        if task is None:
            words = text.split()
            if len(words) != 2 or words[0] != "task" or words[1] not in TASKS:
                raise ListError(f"{path}:{number}: expected 'task pyramid' or 'task army'")
            task = words[1]
            continue
        fields = text.split(" ", 5)
        try:
            if len(fields) != 6:
                raise ValueError
            rows.append(ManifestRow(fields))
        except ValueError:
            raise ListError(f"{path}:{number}: not a manifest row: '{text}'")
    if task is None or not rows:
        raise ListError(f"{path}: no task or no tests")
    return task, rows
