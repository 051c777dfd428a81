"""What the tests of tools/package and tools/invoke share: a scratch folder
with a test list, a bin folder of stand-in solutions beside the real tools,
and runs of the two scripts."""

import os
import shutil
import stat
import subprocess
import sys
import tempfile

import tooltest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOLS = os.path.join(REPO, "tools")
REAL = ["pyramid_gen", "army_gen", "pyramid_validate", "pyramid_check",
        "tree_solver", "pairwise_solver", "bounds_solver", "prefix_solver",
        "icpc_pyramid_input", "icpc_army_input", "icpc_pyramid_output", "icpc_army_output"]

# What every stand-in starts with: the task's file names and answer(), the
# answer of the project's model of the task (tools/models.py): in
# tree_solver's layout, or with strict=True in bounds_solver's, which leaves
# out an interval that starts at the group's upper end.
PRELUDE = """import os
import sys
sys.path.insert(0, {tools!r})
import models
INPUT = '{task}.in'
OUTPUT = '{task}.out'


def answer(strict=False):
    data = open(INPUT, 'rb').read()
    if INPUT == 'army.in':
        return models.expected('prefix_solver', data).output
    return models.expected('bounds_solver' if strict else 'tree_solver', data).output


"""

# Stand-in solutions, one way of failing (or not) each.
STAND_INS = {
    # Answers right.
    "right": "open(OUTPUT, 'wb').write(answer())\n",
    # Leaves out an interval that starts at the group's upper end.
    "upper_miss": "open(OUTPUT, 'wb').write(answer(strict=True))\n",
    # Sleeps past any wall-clock bound.
    "sleeper": "import time\ntime.sleep(120)\n",
    # Spins until the CPU-time limit stops it.
    "spinner": "while True:\n    pass\n",
    # Uses 1 s of CPU time, then answers right.
    "slow": "import time\nwhile time.process_time() < 1:\n    pass\n"
            "open(OUTPUT, 'wb').write(answer())\n",
    # Allocates 1 GiB; under a smaller address-space limit Python raises
    # MemoryError (uncaught: a traceback naming it, exit status 1).
    "hog": "block = bytearray(1 << 30)\n",
    # Refuses the way the solvers do when an allocation fails.
    "refuses_memory": "import sys\nsys.stderr.write('refuses_memory: ' + INPUT + "
                      "': the tables need 1073741824 bytes of memory, which cannot be "
                      "allocated\\n')\nsys.exit(1)\n",
    # Refuses for a reason other than memory.
    "refuses": "import sys\nsys.stderr.write('refuses: ' + INPUT + ': cannot read\\n')\n"
               "sys.exit(1)\n",
    # Dies by a signal.
    "crasher": "import signal\nos.kill(os.getpid(), signal.SIGSEGV)\n",
    # Exits 3 without a word.
    "exits3": "import sys\nsys.exit(3)\n",
    # Writes a wrong answer.
    "wrong": "open(OUTPUT, 'w').write('0\\n' if INPUT == 'pyramid.in' else '7\\n')\n",
    # Writes nothing at all.
    "silent": "pass\n",
    # The right numbers with the wrong white space: pyramid indices without
    # their trailing space, army numbers two spaces apart.
    "spacing": "data = answer()\n"
               "data = data.replace(b' \\n', b'\\n') if INPUT == 'pyramid.in' "
               "else data.replace(b' ', b'  ')\n"
               "open(OUTPUT, 'wb').write(data)\n",
}


def stand_in_source(name, task):
    # -I -S: no site packages and no user folders, for a quick start.
    return f"#!{sys.executable} -IS\n" + PRELUDE.format(tools=TOOLS, task=task) + STAND_INS[name]


class Scratch:
    """A scratch folder: bin/ holds the real tools and programs (links) and the
    stand-ins for `task`, and lists are written beside their tests."""

    def __init__(self, task):
        self.task = task
        self.root = tempfile.mkdtemp(prefix="judge-")
        self.bin = os.path.join(self.root, "bin")
        os.makedirs(self.bin)
        for name in REAL:
            os.symlink(os.path.join(tooltest.BIN_DIR, name), os.path.join(self.bin, name))
        for name in STAND_INS:
            self.add_program(name, stand_in_source(name, task))

    def add_program(self, name, source):
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write(source)
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)

    def link(self, name, real):
        os.symlink(os.path.join(tooltest.BIN_DIR, real), os.path.join(self.bin, name))

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def write(self, name, data):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data.encode() if isinstance(data, str) else data)
        return path

    def test_list(self, lines, tags, name="tests"):
        """Writes NAME.list and NAME.tags; returns the list's path."""
        self.write(name + ".tags", "".join(f"{s} {t}\n" for s, t in tags.items()))
        return self.write(name + ".list", "".join(line + "\n" for line in lines))

    def package(self, out, list_path=None, *extra):
        return script("package", "--task", self.task, "--out", self.path(out),
                      "--list", list_path or self.path("tests.list"), "--bin-dir", self.bin,
                      *extra)

    def invoke(self, package, *extra):
        return script("invoke", self.path(package), "--bin-dir", self.bin, *extra)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def sanitized():
    """Whether the programs are a sanitizer build, whose shadow memory does not
    fit an address-space limit: such a build cannot run under tools/invoke."""
    with open(os.path.join(tooltest.BIN_DIR, "tree_solver"), "rb") as f:
        return b"__asan_init" in f.read()


def script(name, *args):
    """(exit status, stdout, stderr) of tools/NAME, as text."""
    p = subprocess.run([sys.executable, os.path.join(TOOLS, name), *map(str, args)],
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
    return p.returncode, p.stdout, p.stderr


def read_results(path):
    """{(test, solver): (verdict, cpu seconds, peak KiB, detail)} from --results."""
    results = {}
    with open(path) as f:
        for line in f:
            test, solver, verdict, cpu, _, peak, detail = line.rstrip("\n").split("\t")
            results[(test, solver)] = (verdict, float(cpu), int(peak), detail)
    return results
