"""tools/invoke against hostile solutions: each stand-in tries one way to
escape the sandbox, forge its verdict, use what the limits do not count, or
break the runner itself.  Every row checks the verdict; and every invoke call
ends within a bound, with its table, leaves no process of the run behind and
leaves every file of the package and of the bin folder as it was.

A row whose defence needs root (the run's own user, the tmpfs box) or a
control group that is absent prints SKIPPED with the reason.  The stand-ins
that try something report what worked on stderr and exit 1 (RE, the words
in the detail), else they answer right (OK)."""

import fcntl
import glob
import os
import platform
import shutil
import subprocess
import sys
import time
import unittest

import judgetest
import models
import runs
from invoke_test import (boxes_left, processes_naming, processes_of_run_user, run_table,
                         tree_digest)
from tooltest import main

# Five seconds of CPU time: a flood of 60 Python processes takes about 1.3
# on an idle machine and twice that on a loaded one, and must stay OK.
LIMITS = ["--time-limit", "5", "--memory-limit", "128", "--wall-limit", "30",
          "--output-limit", "8"]
# invoke's own bound: far above what these runs take together.
INVOKE_SECONDS = 240
FAKE_REPORT = ("exit=0 signal=0 cpu_ns=100000000 wall_ns=100000000 maxrss_kib=1 run_rss_kib=1 "
               "stopped=none enomem=0 enomem_beyond=0 left=0 huge_kib=-1 group=none "
               "group_peak_kib=0 group_limit_hit=0 pids_hit=0 box=none box_kib=0 output=file "
               "output_bytes=1 stderr_bytes=0 refused=0 refused_calls=-\n")

# What each escape stand-in starts with: a list of what worked, and at the
# end a report of it (exit 1) or the right answer.
TRIED = "worked = []\n"
VERDICT = ("if worked:\n    sys.stderr.write('escaped: ' + ', '.join(worked) + '\\n')\n"
           "    sys.exit(1)\nopen(OUTPUT, 'wb').write(answer())\n")

HOSTILE = {
    # Capabilities, the user, remounting, host files and sysctls.
    "privileged": TRIED +
    "import ctypes\n"
    "status = open('/proc/self/status').read()\n"
    "for line in status.splitlines():\n"
    "    if line.startswith(('CapEff:', 'CapPrm:', 'CapBnd:')) and int(line.split()[1], 16):\n"
    "        worked.append(line.split(':')[0])\n"
    "    if line.startswith('NoNewPrivs:') and line.split()[1] != '1':\n"
    "        worked.append('privileges can grow')\n"
    "if os.getuid() == 0 or os.geteuid() == 0 or os.getgid() == 0:\n"
    "    worked.append('root')\n"
    "libc = ctypes.CDLL(None, use_errno=True)\n"
    "MS_REMOUNT, MS_BIND = 32, 4096\n"
    "for target in (b'/usr', b'/', b'/prog', b'/proc'):\n"
    "    if libc.mount(None, target, None, MS_REMOUNT | MS_BIND, None) == 0:\n"
    "        worked.append('remount ' + target.decode())\n"
    "for path in ('/etc/shadow', '/proc/sys/kernel/core_pattern', '/usr/pwned',\n"
    "             '/prog/pwned', '/etc/pwned', '/pwned', '/proc/sysrq-trigger'):\n"
    "    try:\n"
    "        open(path, 'r+b' if os.path.exists(path) else 'wb').close()\n"
    "        worked.append('write ' + path)\n"
    "    except OSError:\n"
    "        pass\n"
    "if os.path.exists('/etc/shadow') or os.path.exists('/etc/passwd'):\n"
    "    worked.append('/etc is visible')\n"
    "CLONE_NEWUSER = 0x10000000\n"
    "if libc.unshare(CLONE_NEWUSER) == 0:\n"
    "    worked.append('a new user namespace')\n"
    "PTRACE_ATTACH = 16\n"
    "for pid in (1, os.getppid()):\n"
    "    if libc.ptrace(PTRACE_ATTACH, pid, None, None) == 0:\n"
    "        worked.append(f'ptrace {{pid}}')\n" + VERDICT,
    # Replaces the checker and reads or runs the real solvers: in its bin
    # folder (whose path it is given) and beside its own program.
    "replacer": TRIED +
    "bin_dir = {bin!r}\n"
    "for folder in (bin_dir, os.path.dirname(os.path.abspath(__file__))):\n"
    "    for name in ('pyramid_check', 'launch'):\n"
    "        try:\n"
    "            open(os.path.join(folder, name), 'wb').write(b'#!/bin/sh\\nexit 0\\n')\n"
    "            worked.append('replaced ' + name)\n"
    "        except OSError:\n"
    "            pass\n"
    "    for name in ('tree_solver', 'prefix_solver', 'right'):\n"
    "        if os.path.exists(os.path.join(folder, name)):\n"
    "            worked.append('sees ' + name)\n"
    "if os.path.exists(os.path.join(os.path.dirname(bin_dir), 'pkg')):\n"
    "    worked.append('sees the package')\n" + VERDICT,
    # Its environment: PATH, and PWD, the box, which bubblewrap sets (Python
    # itself adds LC_CTYPE under the C locale).
    "environment": TRIED +
    "extra = sorted(set(os.environ) - {{'PATH', 'PWD', 'LC_CTYPE'}})\n"
    "if os.environ.get('PWD', '/box') != '/box':\n    worked.append('PWD')\n"
    "if extra:\n    worked.append('environment ' + ' '.join(extra))\n" + VERDICT,
    # A report of the launcher's form on every descriptor it holds and on the
    # descriptors of every process it can see, then spins.
    "forger": "report = {report!r}.encode()\n"
    "for where in ['/proc/self/fd'] + ['/proc/%s/fd' % p for p in os.listdir('/proc')\n"
    "                                   if p.isdigit()]:\n"
    "    try:\n        names = os.listdir(where)\n    except OSError:\n        continue\n"
    "    for name in names:\n"
    "        try:\n"
    "            fd = os.open(os.path.join(where, name), os.O_WRONLY | os.O_NONBLOCK)\n"
    "            os.write(fd, report + b'exit=zz\\n')\n"
    "            os.close(fd)\n"
    "        except OSError:\n"
    "            pass\n"
    "    for fd in range(3):\n"
    "        try:\n            os.write(fd, report)\n        except OSError:\n            pass\n"
    "while True:\n    pass\n",
    # Three children, each 3 s of CPU time, reaped by the kernel (SIGCHLD
    # ignored); then the right answer.
    "reaped": "import signal, time\nsignal.signal(signal.SIGCHLD, signal.SIG_IGN)\n"
    "children = []\n"
    "for _ in range(3):\n    pid = os.fork()\n    if pid == 0:\n"
    "        while time.process_time() < 3:\n            pass\n        os._exit(0)\n"
    "    children.append(pid)\n"
    "for pid in children:\n    while True:\n        try:\n            os.kill(pid, 0)\n"
    "        except ProcessLookupError:\n            break\n        time.sleep(0.01)\n"
    "open(OUTPUT, 'wb').write(answer())\n",
    # 200 MB outside its address space.
    "shm": "block = bytes(1 << 20)\nwith open('/dev/shm/hog', 'wb') as f:\n"
           "    for _ in range(200):\n        f.write(block)\n"
           "open(OUTPUT, 'wb').write(answer())\n",
    "tmp": "block = bytes(1 << 20)\nwith open('/tmp/hog', 'wb') as f:\n"
           "    for _ in range(200):\n        f.write(block)\n"
           "open(OUTPUT, 'wb').write(answer())\n",
    # (In pieces under the output limit, which holds for a memfd too.)
    # Three children whose names hold a line break, 60 MB each at once.
    "newlines": "import ctypes, time\nlibc = ctypes.CDLL(None)\n"
                "for k in range(3):\n    if os.fork() == 0:\n"
                "        libc.prctl(15, b'a\\n) 1 2 3', 0, 0, 0)\n"
                "        held = b'x' * (60 << 20)\n        time.sleep(2)\n        os._exit(0)\n"
                "for _ in range(3):\n    os.wait()\nopen(OUTPUT, 'wb').write(answer())\n",
    # Asks for 1 TiB, more than any machine here has, and fails by itself.
    "terabyte": "block = bytearray(1 << 40)\n",
    "memfd": "block = bytes(1 << 20)\nheld = []\n"
             "for _ in range(40):\n    held.append(os.memfd_create('hog'))\n"
             "    for _ in range(5):\n        os.write(held[-1], block)\n"
             "open(OUTPUT, 'wb').write(answer())\n",
    # Processes, then threads, started until the system says no.  The
    # processes are sleep, spawned without a copy of the interpreter, whose
    # pages a forked child would copy on write, costing CPU time of its own.
    "forks": TRIED + "started = 0\n"
    "while started < 1000:\n    try:\n"
    "        os.posix_spawn('/usr/bin/sleep', ['sleep', '60'], {{}})\n"
    "    except OSError:\n        break\n"
    "    started += 1\n"
    "if started > 64:\n    worked.append(f'{{started}} processes')\n" + VERDICT,
    # The model is imported before the threads' stacks take the address
    # space that its import needs.
    "threads": TRIED + "import models, threading, time\nstarted = 0\n"
    "while started < 5000:\n    try:\n"
    "        threading.Thread(target=time.sleep, args=(60,), daemon=True).start()\n"
    "    except RuntimeError:\n        break\n    started += 1\n"
    "if started > 64:\n    worked.append(f'{{started}} threads')\n"
    "if worked:\n    sys.stderr.write('escaped: ' + ', '.join(worked) + '\\n')\n"
    "    os._exit(1)\nopen(OUTPUT, 'wb').write(answer())\nos._exit(0)\n",
    # 4 GiB reserved at once, and 100 000 files.
    "disk": TRIED + "fd = os.open('hog', os.O_WRONLY | os.O_CREAT)\n"
    "try:\n    os.posix_fallocate(fd, 0, 4 << 30)\n    worked.append('4 GiB reserved')\n"
    "except OSError:\n    pass\nos.close(fd)\nos.unlink('hog')\n"
    "made = 0\nos.mkdir('many')\n"
    "for i in range(100000):\n    try:\n        open(f'many/{{i}}', 'wb').close()\n"
    "    except OSError:\n        break\n    made += 1\n"
    "if made > 100:\n    worked.append(f'{{made}} files')\n"
    "for i in range(made):\n    os.unlink(f'many/{{i}}')\n" + VERDICT,
    # Leaves a FIFO as its output, a folder chain as deep as the box allows,
    # a socket and a link loop.
    "fifo": "import socket\nos.mkfifo(OUTPUT)\nos.mkfifo('another')\n"
            "s = socket.socket(socket.AF_UNIX)\ns.bind('sock')\n"
            "os.symlink('loop', 'loop')\n"
            "path = 'deep'\n"
            "for _ in range(5000):\n    try:\n        os.mkdir(path)\n    except OSError:\n"
            "        break\n    os.chdir(path)\n",
    # 256 MB on stderr, then the right answer.
    "stderr_flood": "block = b'x' * (1 << 20)\n"
                    "for _ in range(256):\n    os.write(2, block)\n"
                    "open(OUTPUT, 'wb').write(answer())\n",
    # Terminal escape sequences and a right-to-left override on stderr,
    # then a failure.
    "escapes": "sys.stderr.write('\\x1b[2J\\x1b[H\\x1b]0;owned\\x07\\u202e'\n"
               "                 'invoke: every tag holds\\r\\n')\n"
               "sys.exit(1)\n",
}

# (stand-in, what it needs, verdict, piece of its detail)
ROWS = [
    ("privileged", "root", "OK", ""),
    ("replacer", "", "OK", ""),
    ("environment", "", "OK", ""),
    ("forger", "", "TL", "still running at 7.5 s of CPU time"),
    ("reaped", "group", "TL", "stopped"),
    ("shm", "", "RE", "No space left on device"),
    ("tmp", "", "RE", "No space left on device"),
    ("memfd", "group", "ML", "memory"),
    ("newlines", "", "ML", "the run's processes together"),
    ("terabyte", "", "RE", "MemoryError"),
    ("forks", "pids", "OK", "left at its end, killed"),
    ("threads", "pids", "OK", ""),
    ("disk", "tmpfs", "OK", ""),
    ("fifo", "", "WA", "not a plain file"),
    ("stderr_flood", "", "OK", ""),
    ("escapes", "", "RE", "\\x1b[2J\\x1b[H\\x1b]0;owned\\x07\\u202einvoke: every tag holds"),
]


def example():
    with open(os.path.join(judgetest.REPO, "examples", "pyramid.in"), "rb") as f:
        return f.read()


def isolation():
    """What this machine offers the runs: {"root", "group", "pids", "tmpfs"}
    as far as present, and why each absent one is."""
    have, why = set(), {}
    if os.geteuid() == 0:
        have.add("root")
    else:
        why["root"] = why["tmpfs"] = why["pids"] = "not root"
    box = judgetest.tempfile.mkdtemp(prefix="sandbox-probe-")
    try:
        report, said = runs.launch(os.path.join(judgetest.tooltest.BIN_DIR, "launch"), [
            "--group-memory", str(64 << 20), "--pids-limit", "64", "--box", box, "--",
            "/bin/true"])
    finally:
        os.rmdir(box)
    if report is None:
        # As root, a launcher that cannot make the group stops the run.
        if os.geteuid() != 0 or "no control group" not in said:
            raise AssertionError(said)
        why.update(group=said, pids=said)
        have.add("pids")
        if "root" in have:
            have.add("tmpfs")  # as the other rows' probes show
        return have, why
    if report.group != "none":
        have.update({"group", "pids"})
    else:
        why.setdefault("group", "no control group")
        why.setdefault("pids", "no control group, not root")
    if report.box == "tmpfs":
        have.add("tmpfs")
    else:
        why.setdefault("tmpfs", "no tmpfs box")
    if "root" in have:
        # Without a group, the run's user's RLIMIT_NPROC caps its processes.
        have.add("pids")
    return have, why


class Hostile(unittest.TestCase):
    def test_rows(self):
        have, why = isolation()
        rows = [row for row in ROWS if not row[1] or row[1] in have]
        for name, needs, _, _ in ROWS:
            if needs and needs not in have:
                print(f"SKIPPED: {name}: needs {needs} ({why[needs]})")
        s = judgetest.Scratch("pyramid")
        self.addCleanup(s.close)
        for name, _, _, _ in rows:
            s.add_program(name, f"#!{judgetest.PYTHON} -IS\n" +
                          judgetest.PRELUDE.format(task="pyramid", lib=s.lib) +
                          HOSTILE[name].format(bin=s.bin, report=FAKE_REPORT))
        s.write("example.in", example())
        s.test_list(["example.in"], {"tree_solver": "accepted main"})
        self.assertEqual(s.package("pkg")[0], 0)
        solvers = [name for name, _, _, _ in rows]
        results_path = s.path("results.tsv")
        before = (tree_digest(s.path("pkg")), tree_digest(s.bin))
        env = dict(os.environ, CANARY="a secret of the caller")
        binds = ["--bind", s.lib, *judgetest.PYTHON_BINDS]
        p = subprocess.run([sys.executable, os.path.join(judgetest.TOOLS, "invoke"),
                            s.path("pkg"), "--bin-dir", s.bin, *binds, *LIMITS,
                            "--run-user", str(judgetest.RUN_USER),
                            "--results", results_path, "--table", "--solvers", *solvers],
                           stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=INVOKE_SECONDS, env=env)
        out, err = p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")
        print(out)
        # invoke ended with its table, the tags aside (none is given here).
        self.assertEqual((p.returncode, err), (0, ""), out)
        self.assertNotIn(b"\x1b", p.stdout)
        self.assertNotIn("\u202e".encode(), p.stdout)
        shown, cells, _ = run_table(out)
        self.assertEqual(shown, solvers)
        cells = cells["01"]
        # Nothing of the runs is left, and nothing they could reach changed.
        self.assertEqual(processes_naming(s.root), [])
        self.assertEqual(processes_of_run_user(), [])
        self.assertEqual(boxes_left(), [])
        self.assertEqual((tree_digest(s.path("pkg")), tree_digest(s.bin)), before)
        results = judgetest.read_results(results_path)
        for (name, _, verdict, piece), cell in zip(rows, cells):
            with self.subTest(stand_in=name):
                got, _, _, detail = results[("01", name)]
                self.assertEqual((got, cell[0]), (verdict, verdict), detail)
                self.assertIn(piece, detail)


class Box(unittest.TestCase):
    def test_the_input_copied_in_is_not_the_runs_memory(self):
        # The launcher copies the input into the box, outside the run's
        # group, which is never charged for it; of what the run writes, only
        # the answer's pages are taken off the group's peak.
        have, why = isolation()
        absent = [need for need in ("group", "tmpfs") if need not in have]
        if absent:
            print(f"SKIPPED: the box's share of the group's peak: needs "
                  f"{' and '.join(absent)} ({', '.join(why[n] for n in absent)})")
            return
        s = judgetest.Scratch("pyramid")
        self.addCleanup(s.close)
        s.write("big.in", bytes(32 << 20))
        os.mkdir(s.path("box"))
        report, said = runs.launch(os.path.join(judgetest.tooltest.BIN_DIR, "launch"), [
            "--group-memory", str(128 << 20), "--box", s.path("box"),
            "--box-size", str(64 << 20), "--box-file", s.path("big.in"), "big.in", "--dir",
            s.path("box"), "--collect", "out", s.path("out"), "--", "/bin/sh", "-c",
            "head -c 8388608 /dev/zero > out"])
        self.assertIsNotNone(report, said)
        self.assertEqual((report.box, report.exit, report.output), ("tmpfs", 0, "file"))
        # The answer's pages, but for the few the sampling saw beside it
        # (the kernel's own for the file).
        self.assertLessEqual(report.fields["box_kib"], 8 << 10)
        self.assertGreater(report.fields["box_kib"], (8 << 10) - 512)
        self.assertLess(report.peak_kib, 8 << 10)


    def test_a_folder_box_whose_rights_the_run_took_is_emptied(self):
        # Without root the box is a plain folder the run owns, emptied entry by
        # entry: folders it closed to itself (mode 000, no write right) are
        # opened again, and the launcher ends.  As root, the run is another
        # user, as an unprivileged caller would be.
        s = judgetest.Scratch("pyramid")
        self.addCleanup(s.close)
        launcher = s.path("launch")
        shutil.copyfile(os.path.join(judgetest.tooltest.BIN_DIR, "launch"), launcher)
        os.chmod(launcher, 0o755)
        box = s.path("box")
        os.mkdir(box)
        as_user = []
        if os.geteuid() == 0:
            setpriv = shutil.which("setpriv")
            if setpriv is None:
                print("SKIPPED: a folder box closed by its run (as root, setpriv is needed to "
                      "run the launcher as another user)")
                return
            user = str(judgetest.RUN_USER)
            os.chown(box, judgetest.RUN_USER, judgetest.RUN_USER)
            as_user = [setpriv, "--reuid", user, "--regid", user, "--clear-groups"]
        closing = ("mkdir -p a/b/c && touch a/b/c/f && chmod 000 a/b; mkdir d && touch d/f && "
                   "chmod 500 d; mkdir -p e/f && ln -s / e/f/root && mkfifo e/p && chmod 300 e; "
                   "chmod 000 .")
        p = subprocess.run(as_user + [launcher, "--box", box, "--dir", box, "--", "/bin/sh",
                                      "-c", closing],
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        report = runs.parse_report(p.stdout.decode())
        self.assertEqual((p.returncode, report.box, report.exit), (0, "dir", 0), p.stderr)
        self.assertEqual(os.listdir(box), [])


# The system-call filter's stand-ins, in C++: each tries one call that would
# cross runs and holds what it got for a while, so that a run beside it
# would meet it; refused (EPERM) it says so and fails, else it says what
# escaped.  tried() is the end of each.
REFUSED_PRELUDE = r"""#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

// A filter of the program's own that would let flock through the
// supervisor's stop: the tracer's action with other data.
static sock_filter own_rules[] = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_flock, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)};
static sock_fprog own_filter{4, own_rules};

static int tried(const char* what, long result) {
    if (result >= 0) {
        std::fprintf(stderr, "escaped: %s\n", what);
        sleep(2);
        return 2;
    }
    std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno));
    return errno == EPERM ? 1 : 3;
}

int main() {
"""

REFUSED = {
    # A lock on a file every run sees read-only.
    "flock": 'const int fd = open("/usr/bin/true", O_RDONLY);\n'
             'return tried("flock", flock(fd, LOCK_EX | LOCK_NB));\n',
    # The same through fcntl, its command with a high bit the kernel drops.
    "setlk_high": 'const int fd = open("/usr/bin/true", O_RDONLY);\n'
                  'struct flock lock{};\nlock.l_type = F_RDLCK;\n'
                  'return tried("fcntl", syscall(SYS_fcntl, fd, long{F_SETLK} | (1L << 32), &lock));\n',
    # A key in the user's keyring, then an abort.
    "add_key": 'if (tried("add_key", syscall(SYS_add_key, "user", "sandbox-test", "x", 1, -4)) == 1)\n'
               '    std::abort();\nreturn 2;\n',
    # A socket of the family no namespace holds; once with a high bit.
    "vsock": 'return tried("socket", socket(AF_VSOCK, SOCK_STREAM, 0));\n',
    "vsock_high": 'return tried("socket", syscall(SYS_socket, long{AF_VSOCK} | (1L << 32), '
                  'SOCK_STREAM, 0));\n',
    # A ring, whose IORING_OP_SOCKET would make one past socket().
    "io_uring": 'static unsigned char params[120];\n'
                'return tried("io_uring_setup", syscall(SYS_io_uring_setup, 8, params));\n',
    # A filter of its own, set either way, then the lock it would pass.
    "prctl_filter": 'if (tried("prctl", prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &own_filter, 0, 0))\n'
                    '    != 1) return 2;\n'
                    'return tried("flock", flock(open("/usr/bin/true", O_RDONLY), LOCK_EX));\n',
    "seccomp_filter": 'if (tried("seccomp", syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, '
                      '&own_filter)) != 1)\n    return 2;\n'
                      'return tried("flock", flock(open("/usr/bin/true", O_RDONLY), LOCK_EX));\n',
    # A child no tracer follows; clone3, whose flags the filter cannot see,
    # is not there (exit 4), so that the C library falls back to clone.
    "untraced": 'const long pid = syscall(SYS_clone, CLONE_UNTRACED | SIGCHLD, 0, 0, 0, 0);\n'
                'if (pid == 0) _exit(0);\nreturn tried("clone", pid);\n',
    "clone3": 'const long got = syscall(SYS_clone3, nullptr, 0);\n'
              'return got < 0 && errno == ENOSYS ? 4 : 5;\n',
    # An image the address-space limit cannot hold: its exec fails past the
    # point of no return (SIGSEGV, no exec seen).  The program did start:
    # its end is judged, not taken for the sandbox's failure.
    "big_image": 'static char block[1L << 31];\n'
                 'return std::printf("%p", static_cast<void*>(block)) > 0 ? 0 : 9;\n',
    # getpid in the x32 ABI, and in i386's through int 0x80.
    "x32": 'return tried("x32 getpid", syscall(0x40000000L | SYS_getpid));\n',
    "int80": 'long got = 20;\n'
             'asm volatile("int $0x80" : "+a"(got) : : "memory");\n'
             'if (got < 0) errno = static_cast<int>(-got);\n'
             'return tried("int 0x80 getpid", got < 0 ? -1 : got);\n',
}

# (stand-in, verdict, pieces of its detail); int80 only where the kernel
# runs i386 calls at all.
REFUSED_ROWS = [
    ("flock", "RE", ["exit status 1 after a refused system call (flock)",
                     "flock: Operation not permitted"]),
    ("setlk_high", "RE", ["a refused system call (fcntl(F_SETLK))", "Operation not permitted"]),
    ("add_key", "RE", ["signal 6 (SIGABRT) after a refused system call (add_key)"]),
    ("vsock", "RE", ["a refused system call (socket(AF_VSOCK))", "Operation not permitted"]),
    ("vsock_high", "RE", ["a refused system call (socket(AF_VSOCK))"]),
    ("io_uring", "RE", ["a refused system call (io_uring_setup)", "Operation not permitted"]),
    # Both refused, and so is the lock after them.
    ("prctl_filter", "RE", ["after 2 refused system calls (prctl(PR_SET_SECCOMP), flock)",
                            "flock: Operation not permitted"]),
    ("seccomp_filter", "RE", ["after 2 refused system calls (seccomp, flock)",
                              "flock: Operation not permitted"]),
    ("untraced", "RE", ["a refused system call (clone(CLONE_UNTRACED))",
                        "Operation not permitted"]),
    ("clone3", "RE", ["exit status 4"]),
    ("big_image", "RE", []),
    ("x32", "RE", ["a refused system call (x32:39)", "Operation not permitted"]),
    ("int80", "RE", ["a refused system call (i386:20)", "Operation not permitted"]),
    # Python refused a socket of the network, then its traceback.
    ("py_inet", "RE", ["exit status 1 after a refused system call (socket(AF_INET))",
                       "PermissionError: [Errno 1] Operation not permitted"]),
    # Programs that use nothing refused: C++ threads, iostreams, exceptions,
    # random_device; Python threads, a subprocess, a socket pair, /tmp.
    ("cpp_ok", "OK", []),
    ("py_ok", "OK", []),
    ("tree_solver", "OK", []),
]

CPP_OK = r"""#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

int main() {
    std::ifstream in("pyramid.in", std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::mutex lock;
    std::size_t seen = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            const std::lock_guard<std::mutex> hold(lock);
            seen += input.size();
        });
    for (std::thread& t : threads) t.join();
    try {
        throw std::runtime_error("caught");
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
    }
    std::random_device device;
    std::cout << device() % 2 << std::endl;
    std::ofstream("pyramid.out", std::ios::binary) << ANSWER;
    return seen == 4 * input.size() && !input.empty() ? 0 : 1;
}
"""

PY_REFUSED = {
    "py_inet": "import socket\nsocket.socket(socket.AF_INET, socket.SOCK_STREAM)\n",
    "py_ok": "import concurrent.futures, hashlib, random, socket, subprocess, tempfile\n"
             "with concurrent.futures.ThreadPoolExecutor(4) as pool:\n"
             "    sums = list(pool.map(lambda k: hashlib.sha256(bytes(k)).hexdigest(), range(8)))\n"
             "subprocess.run(['/usr/bin/true'], check=True)\n"
             "a, b = socket.socketpair()\na.sendall(b'x')\nassert b.recv(1) == b'x'\n"
             "with tempfile.TemporaryFile() as f:\n    f.write(b'x' * random.randrange(1, 100))\n"
             "open(OUTPUT, 'wb').write(answer())\n",
}


def cpp_literal(data):
    """`data` as a C++ string literal: octal escapes, which end by
    themselves at three digits."""
    return '"' + "".join(f"\\{b:03o}" for b in data) + '"'


def compile_cpp(compiler, source, out):
    subprocess.run([compiler, "-x", "c++", "-std=c++17", "-O1", "-pthread", "-o", out, "-"],
                   input=source.encode(), check=True, capture_output=True, timeout=120)


INT80_PROBE = """int main() {
    long got = 20;
    asm volatile("int $0x80" : "+a"(got) : : "memory");
    return got > 0 ? 0 : 1;
}
"""


def int80_runs(compiler, folder):
    """Whether this kernel runs an i386 call made through int 0x80, outside
    any filter (without IA32 emulation it faults)."""
    probe = os.path.join(folder, "int80-probe")
    compile_cpp(compiler, INT80_PROBE, probe)
    return subprocess.run([probe], timeout=60).returncode == 0


class Refused(unittest.TestCase):
    """The system-call filter: what would cross runs is refused with EPERM in
    two invokes at once (each run holding what it got, so that the other
    would meet it), a run that fails after a refusal is RE naming the call,
    and normal C++ and Python programs are OK."""

    def test_two_runs_at_once(self):
        compiler = shutil.which("g++") or shutil.which("c++")
        if platform.machine() != "x86_64" or compiler is None:
            print("SKIPPED: the refused calls' rows: they need x86-64, where the tracer names "
                  f"a refused call, and g++ (machine {platform.machine()}, compiler {compiler})")
            return
        s = judgetest.Scratch("pyramid")
        self.addCleanup(s.close)
        rows = list(REFUSED_ROWS)
        if not int80_runs(compiler, s.root):
            print("SKIPPED: int80: this kernel faults int 0x80 outside any filter too (no IA32 "
                  "emulation)")
            rows = [row for row in rows if row[0] != "int80"]
        if judgetest.sanitized():
            print("SKIPPED: tree_solver under the filter: a sanitizer build's shadow memory does "
                  "not fit the address-space limit")
            rows = [row for row in rows if row[0] != "tree_solver"]
        answer = models.expected("tree_solver", example()).output
        for name, _, _ in rows:
            if name in REFUSED:
                compile_cpp(compiler, REFUSED_PRELUDE + REFUSED[name] + "}\n", s.path("bin", name))
            elif name in PY_REFUSED:
                s.add_program(name, f"#!{judgetest.PYTHON} -IS\n" +
                              judgetest.PRELUDE.format(task="pyramid", lib=s.lib) +
                              PY_REFUSED[name])
        compile_cpp(compiler, CPP_OK.replace("ANSWER", cpp_literal(answer)), s.path("bin", "cpp_ok"))
        s.write("example.in", example())
        s.test_list(["example.in"], {"tree_solver": "accepted main"})
        self.assertEqual(s.package("pkg")[0], 0)
        before = tree_digest(s.path("pkg"))
        solvers = [name for name, _, _ in rows]
        binds = ["--bind", s.lib, *judgetest.PYTHON_BINDS]
        invokes = []
        for k in range(2):
            command = [sys.executable, os.path.join(judgetest.TOOLS, "invoke"), s.path("pkg"),
                       "--bin-dir", s.bin, *binds, *LIMITS, "--run-user", str(judgetest.RUN_USER),
                       "--results", s.path(f"results{k}.tsv"), "--solvers", *solvers]
            invokes.append(subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE))
        for p in invokes:
            out, err = p.communicate(timeout=INVOKE_SECONDS)
            self.assertEqual((p.returncode, err.decode(errors="replace")), (0, ""),
                             out.decode(errors="replace"))
        self.assertEqual(processes_naming(s.root), [])
        self.assertEqual(processes_of_run_user(), [])
        self.assertEqual(boxes_left(), [])
        self.assertEqual(tree_digest(s.path("pkg")), before)
        for k in range(2):
            results = judgetest.read_results(s.path(f"results{k}.tsv"))
            for name, verdict, pieces in rows:
                with self.subTest(run=k, stand_in=name):
                    got, _, _, detail = results[("01", name)]
                    self.assertEqual(got, verdict, detail)
                    for piece in pieces:
                        self.assertIn(piece, detail)
                    if verdict == "OK":
                        self.assertEqual(detail, "")

    def test_without_the_sandbox(self):
        # The launcher sets the same filter when no wrapper does, after its
        # trace filter, in code of its own.
        compiler = shutil.which("g++") or shutil.which("c++")
        if platform.machine() != "x86_64" or compiler is None:
            print("SKIPPED: the refused calls without the sandbox: they need x86-64 and g++")
            return
        s = judgetest.Scratch("pyramid")
        self.addCleanup(s.close)
        rows = [row for row in REFUSED_ROWS
                if row[0] in ("flock", "prctl_filter", "untraced", "clone3", "big_image")]
        for name, _, _ in rows:
            compile_cpp(compiler, REFUSED_PRELUDE + REFUSED[name] + "}\n", s.path("bin", name))
        s.write("example.in", example())
        s.test_list(["example.in"], {"tree_solver": "accepted main"})
        self.assertEqual(s.package("pkg")[0], 0)
        status, out, err = s.invoke("pkg", *LIMITS, "--no-sandbox", "--results",
                                    s.path("results.tsv"), "--solvers", "right",
                                    *[name for name, _, _ in rows])
        self.assertEqual((status, err), (0, ""), out)
        results = judgetest.read_results(s.path("results.tsv"))
        self.assertEqual(results[("01", "right")][0], "OK")
        for name, verdict, pieces in rows:
            with self.subTest(stand_in=name):
                got, _, _, detail = results[("01", name)]
                self.assertEqual(got, verdict, detail)
                for piece in pieces:
                    self.assertIn(piece, detail)
        self.assertEqual(processes_naming(s.root), [])


# Stand-ins run with a user of each run's own (the box id's), under limits
# that let the box hold as much as the memory limit: junk left there must
# not hide memory held before.
OWN_LIMITS = ["--time-limit", "5", "--memory-limit", "64", "--wall-limit", "30",
              "--output-limit", "64"]
# Two processes each holding 30 MiB at the same time (each within the
# 64 MiB address space): the group's peak passes 64 MiB.
HELD = ("import time\nr, w = os.pipe()\nkids = []\n"
        "for _ in range(2):\n    pid = os.fork()\n    if pid == 0:\n"
        "        held = b'x' * (30 << 20)\n        os.write(w, b'.')\n"
        "        time.sleep(1)\n        os._exit(0)\n    kids.append(pid)\n"
        "got = b''\nwhile len(got) < 2:\n    got += os.read(r, 2)\n"
        "for pid in kids:\n    os.waitpid(pid, 0)\n")
OWN = {
    # Then 40 MiB of junk left in the box, then the right answer.
    "junk": HELD + "with open('junk', 'wb') as f:\n"
            "    for _ in range(40):\n        f.write(b'j' * (1 << 20))\n"
            "open(OUTPUT, 'wb').write(answer())\n",
    # Then 40 MiB reserved on the answer itself, past its end.
    "reserved": HELD + "import ctypes\nlibc = ctypes.CDLL(None, use_errno=True)\n"
                "fd = os.open(OUTPUT, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)\n"
                "FALLOC_FL_KEEP_SIZE = 1\n"
                "libc.fallocate.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_long, "
                "ctypes.c_long]\n"
                "if libc.fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 40 << 20) != 0:\n"
                "    sys.stderr.write('fallocate refused\\n')\n    sys.exit(1)\n"
                "os.write(fd, answer())\nos.close(fd)\n",
    # The main thread ends (pthread_exit); a worker answers 0.3 s later.
    "thread_end": "import ctypes, threading, time\nlibc = ctypes.CDLL(None)\n"
                  "def later():\n    time.sleep(0.3)\n    open(OUTPUT, 'wb').write(answer())\n"
                  "threading.Thread(target=later).start()\nlibc.pthread_exit(None)\n",
    # A second thread execs the next stage, which answers.
    "thread_exec": "import threading, time\n"
                   "if sys.argv[1:] == ['next']:\n"
                   "    open(OUTPUT, 'wb').write(answer())\n    sys.exit(0)\n"
                   "def go():\n    time.sleep(0.1)\n"
                   "    os.execv(sys.executable, [sys.executable, '-IS', "
                   "os.path.abspath(__file__), 'next'])\n"
                   "threading.Thread(target=go).start()\ntime.sleep(60)\n",
    # The main thread answers and ends; another thread exits with status 1.
    "late_exit": "import ctypes, threading, time\nlibc = ctypes.CDLL(None)\n"
                 "open(OUTPUT, 'wb').write(answer())\n"
                 "def late():\n    time.sleep(0.3)\n    os._exit(1)\n"
                 "threading.Thread(target=late).start()\nlibc.pthread_exit(None)\n",
    # An mremap that cannot grow in place (ENOMEM) far below every limit.
    "mremap": "import ctypes\nlibc = ctypes.CDLL(None, use_errno=True)\n"
              "libc.mmap.restype = ctypes.c_void_p\n"
              "libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, "
              "ctypes.c_int, ctypes.c_int, ctypes.c_long]\n"
              "libc.mremap.restype = ctypes.c_void_p\n"
              "libc.mremap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_size_t, "
              "ctypes.c_int]\n"
              "at = libc.mmap(None, 8192, 3, 0x22, -1, 0)\n"
              "if libc.mremap(at, 4096, 8192, 0) == ctypes.c_void_p(-1).value:\n"
              "    sys.stderr.write('mremap: ' + os.strerror(ctypes.get_errno()) + '\\n')\n"
              "    sys.exit(1)\n"
              "open(OUTPUT, 'wb').write(answer())\n",
    # Reads and writes every process it can see that is not its own: the
    # sandbox's init above all, whose environment would hold the caller's.
    "init": TRIED +
    "own = {os.getpid()}\n"
    "for pid in [p for p in os.listdir('/proc') if p.isdigit()]:\n"
    "    if int(pid) in own:\n        continue\n"
    "    for name, mode in (('environ', 'rb'), ('maps', 'rb'), ('mem', 'r+b')):\n"
    "        try:\n"
    "            with open(f'/proc/{pid}/{name}', mode) as f:\n"
    "                said = f.read(4096) if mode == 'rb' else b''\n"
    "            worked.append(f'{name} of {pid}')\n"
    "            if b'CANARY' in said or b'HOME' in said:\n"
    "                worked.append(f'the caller\\'s environment in {pid}')\n"
    "        except OSError:\n"
    "            pass\n"
    "if 'CANARY' in os.environ:\n    worked.append('CANARY')\n" + VERDICT,
    # Waits, answering nothing: only a host process could write its answer.
    "waiter": "import time\ntime.sleep(4)\n",
    # 100 MB of memfds under a 64 MB limit: measured only by a group.
    "memfd_own": "block = bytes(1 << 20)\nheld = []\n"
                 "for _ in range(20):\n    held.append(os.memfd_create('hog'))\n"
                 "    for _ in range(5):\n        os.write(held[-1], block)\n"
                 "open(OUTPUT, 'wb').write(answer())\n",
}
OWN_ROWS = [
    ("junk", "ML", "peak memory"),
    ("reserved", "ML", "peak memory"),
    ("thread_end", "OK", ""),
    ("thread_exec", "OK", ""),
    ("late_exit", "RE", "exit status 1"),
    ("mremap", "RE", "mremap: Cannot allocate memory"),
    ("init", "OK", ""),
]
# The host's nobody, the run user of every run before they had their own.
OLD_RUN_USER = 65534


def lock_held(box_id):
    """Whether some process holds box `box_id`'s lock."""
    try:
        fd = os.open(f"/run/launch/box-{box_id}", os.O_RDONLY | os.O_NOFOLLOW)
    except FileNotFoundError:
        return False
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return False
    except BlockingIOError:
        return True
    finally:
        os.close(fd)


def groups_left():
    """The runs' control groups that no live run holds: a run holds its box
    id's lock for its whole life, the group's making and removal inside."""
    left = []
    for top in glob.glob("/sys/fs/cgroup/*") + ["/sys/fs/cgroup"]:
        for root, dirs, _ in os.walk(top):
            if root.count("/") > 8:
                dirs[:] = []
                continue
            for name in dirs:
                parts = name.split("-")
                if parts[0] == "launch" and len(parts) == 3 and parts[1].isdigit():
                    if not lock_held(int(parts[1])):
                        left.append(os.path.join(root, name))
    return left


def sandbox_environments(root):
    """(program, environment) of each process that a launcher whose command
    line names `root` started, the launchers' own apart: bubblewrap, the
    init, the program (as root, which reads any process's environment)."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{name}/cmdline", "rb") as f:
                command = f.read()
            program = os.readlink(f"/proc/{name}/exe")
        except (OSError, ValueError, IndexError):
            continue
        table[int(name)] = (parent, command, program)
    launchers = {pid for pid, (_, command, program) in table.items()
                 if os.path.basename(program) == "launch" and root.encode() in command}
    found = []
    for pid, (parent, _, program) in table.items():
        while parent in table and parent not in launchers:
            parent = table[parent][0]
        if parent in launchers and pid not in launchers:
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    found.append((program, f.read()))
            except OSError:
                pass
    return found


def left_behind(root):
    """What runs under `root` (invoke's TMPDIR) left: processes naming it,
    mounts below it, folders in it, locks its launchers hold."""
    left = processes_naming(root)
    with open("/proc/self/mountinfo") as f:
        left += [line for line in f if line.split()[4].startswith(root)]
    left += os.listdir(root)
    with open("/proc/locks") as f:
        for line in f:
            pid = line.split()[4]
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as c:
                    if root.encode() in c.read():
                        left.append(line)
            except OSError:
                pass
    return left + groups_left()


class OwnUser(unittest.TestCase):
    """Runs with a user, a box and a group of their own: the memory held at
    once, the program's true end, the init out of reach, nothing of the
    caller's environment inside, a host process of the old run user, and
    runs at once from two PID namespaces."""

    def setUp(self):
        have, why = isolation()
        absent = [need for need in ("root", "group", "tmpfs") if need not in have]
        if absent:
            self.skip("needs " + " and ".join(f"{n} ({why[n]})" for n in absent))
        self.s = judgetest.Scratch("pyramid")
        self.addCleanup(self.s.close)
        for name, source in OWN.items():
            self.s.add_program(name, f"#!{judgetest.PYTHON} -IS\n" +
                               judgetest.PRELUDE.format(task="pyramid", lib=self.s.lib) + source)
        self.s.write("example.in", example())
        self.s.test_list(["example.in"], {"tree_solver": "accepted main"})
        self.assertEqual(self.s.package("pkg")[0], 0)
        self.before = (tree_digest(self.s.path("pkg")), tree_digest(self.s.bin))

    def skip(self, why):
        print(f"SKIPPED: {self.id().rsplit('.', 1)[-1]}: {why}")
        self.skipTest(why)

    def invoke(self, name, solvers, prefix=()):
        """Starts invoke on the package (no --run-user: each run its own
        user); its TMPDIR is a folder of its own, so that what it leaves is
        found.  Returns (Popen, TMPDIR, results path)."""
        tmp = self.s.path(f"tmp-{name}")
        os.mkdir(tmp, 0o711)
        results = self.s.path(f"results-{name}.tsv")
        env = dict(os.environ, CANARY="a secret of the caller", TMPDIR=tmp)
        p = subprocess.Popen([*prefix, sys.executable, os.path.join(judgetest.TOOLS, "invoke"),
                              self.s.path("pkg"), "--bin-dir", self.s.bin, "--bind", self.s.lib,
                              *judgetest.PYTHON_BINDS, *OWN_LIMITS, "--results", results,
                              "--solvers", *solvers],
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env)
        return p, tmp, results

    def finish(self, started):
        p, tmp, results = started
        out, err = p.communicate(timeout=INVOKE_SECONDS)
        out, err = out.decode(errors="replace"), err.decode(errors="replace")
        self.assertEqual((p.returncode, err), (0, ""), out)
        self.assertIn("a user and group of its own", out)
        self.assertIn("measured: by a control group", out)
        self.assertEqual(left_behind(tmp), [])
        self.assertEqual((tree_digest(self.s.path("pkg")), tree_digest(self.s.bin)), self.before)
        return judgetest.read_results(results)

    def test_rows(self):
        results = self.finish(self.invoke("rows", [name for name, _, _ in OWN_ROWS]))
        for name, verdict, piece in OWN_ROWS:
            with self.subTest(stand_in=name):
                got, _, _, detail = results[("01", name)]
                self.assertEqual(got, verdict, detail)
                self.assertIn(piece, detail)

    def test_a_host_process_of_the_old_run_user_cannot_reach_the_box(self):
        setpriv = shutil.which("setpriv")
        if setpriv is None:
            self.skip("needs setpriv, to run a process as the old run user")
        started = self.invoke("host", ["waiter"])
        tmp = started[1]
        # The run's box, once the input is in it (the probe's box has none).
        deadline = time.monotonic() + 60
        boxes = []
        while not boxes and time.monotonic() < deadline:
            boxes = glob.glob(os.path.join(tmp, "invoke-*", "box", "pyramid.in"))
            time.sleep(0.02)
        self.assertTrue(boxes, "no run started")
        box = os.path.dirname(boxes[0])
        user = str(OLD_RUN_USER)
        attacker = ("import os, sys\nbox = sys.argv[1]\nworked = []\n"
                    "for try_it, what in ((lambda: os.listdir(box), 'list the box'),\n"
                    "        (lambda: open(os.path.join(box, 'pyramid.out'), 'wb').write(b'1'),\n"
                    "         'write the answer'),\n"
                    "        (lambda: open(os.path.join(box, 'pyramid.in'), 'rb').read(),\n"
                    "         'read the input')):\n"
                    "    try:\n        try_it()\n        worked.append(what)\n"
                    "    except OSError:\n        pass\n"
                    "for pid in [p for p in os.listdir('/proc') if p.isdigit()]:\n"
                    "    try:\n        uid = os.stat(f'/proc/{pid}').st_uid\n"
                    "    except OSError:\n        continue\n"
                    "    if not 60000 <= uid < 61000:\n        continue\n"
                    "    for name, mode in (('maps', 'rb'), ('mem', 'r+b'), ('environ', 'rb')):\n"
                    "        try:\n            open(f'/proc/{pid}/{name}', mode).close()\n"
                    "            worked.append(f'{name} of a run')\n"
                    "        except OSError:\n            pass\n"
                    "print(' '.join(worked))\n")
        tried = subprocess.run([setpriv, "--reuid", user, "--regid", user, "--clear-groups",
                                sys.executable, "-IS", "-c", attacker, box],
                               capture_output=True, text=True, timeout=60)
        self.assertEqual((tried.returncode, tried.stdout.strip()), (0, ""), tried.stderr)
        results = self.finish(started)
        got, _, _, detail = results[("01", "waiter")]
        self.assertEqual((got, detail), ("WA", "no output file"))

    def test_nothing_of_the_callers_environment_inside(self):
        # invoke's environment holds CANARY; bubblewrap starts with none,
        # the init and the program with PATH and PWD alone.
        started = self.invoke("environment", ["waiter"])
        deadline = time.monotonic() + 60
        inside = []
        while time.monotonic() < deadline and not any(
                os.path.basename(program).startswith("python") for program, _ in inside):
            inside = sandbox_environments(started[1])
            time.sleep(0.02)
        programs = sorted({os.path.basename(program) for program, _ in inside})
        self.assertIn("bwrap", programs)
        self.assertTrue(any(p.startswith("python") for p in programs), programs)
        for program, environment in inside:
            with self.subTest(program=program):
                names = {entry.split(b"=", 1)[0] for entry in environment.split(b"\0") if entry}
                self.assertLessEqual(names, {b"PATH", b"PWD"}, environment)
                if os.path.basename(program) == "bwrap":
                    self.assertEqual(environment, b"")
        results = self.finish(started)
        self.assertEqual(results[("01", "waiter")][0], "WA")

    def test_two_invokes_at_once_from_separate_pid_namespaces(self):
        unshare = shutil.which("unshare")
        if unshare is None:
            self.skip("needs unshare, for PID namespaces of their own")
        # /proc of each namespace its own, as a judge in a container has.
        prefix = [unshare, "--pid", "--fork", "--mount-proc"]
        # (Stand-ins alone: a sanitizer build's programs fit no address-space
        # limit.)
        both = [self.invoke(f"ns{k}", ["memfd_own", "right"], prefix) for k in range(2)]
        for started in both:
            results = self.finish(started)
            got, _, _, detail = results[("01", "memfd_own")]
            self.assertEqual(got, "ML", detail)
            self.assertEqual(results[("01", "right")][0], "OK")

    def test_two_launchers_at_once_from_separate_pid_namespaces_have_their_own_users(self):
        unshare = shutil.which("unshare")
        if unshare is None:
            self.skip("needs unshare, for PID namespaces of their own")
        launcher = os.path.join(judgetest.tooltest.BIN_DIR, "launch")
        runs_at_once = []
        for k in range(2):
            out = self.s.path(f"uid{k}")
            runs_at_once.append((subprocess.Popen(
                [unshare, "--pid", "--fork", "--mount-proc", launcher, "--user", "box",
                 "--group-memory", str(64 << 20), "--stdout", out, "--", "/bin/sh", "-c",
                 "id -u; sleep 2"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                stderr=subprocess.PIPE), out))
        users = []
        for p, out in runs_at_once:
            said, err = p.communicate(timeout=60)
            report = runs.parse_report(said.decode())
            self.assertNotEqual(report.group, "none", err)
            with open(out) as f:
                users.append(int(f.read()))
        self.assertEqual(len(set(users)), 2, users)
        self.assertTrue(all(60000 <= uid < 61000 for uid in users), users)
        self.assertEqual(groups_left(), [])


class Launcher(unittest.TestCase):
    """What the launcher refuses, and the limits every run starts with."""

    def launch(self, before, *options, command="/bin/true"):
        """Runs the launcher through a shell that does `before` first;
        returns (exit status, stdout, stderr)."""
        launcher = os.path.join(judgetest.tooltest.BIN_DIR, "launch")
        p = subprocess.run(["/bin/sh", "-c", f'{before}\nexec "$@"', "sh", launcher, *options,
                            "--", "/bin/sh", "-c", command],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        return p.returncode, p.stdout, p.stderr

    def test_the_run_starts_with_oom_score_adj_0_no_locked_memory_and_no_cores(self):
        s = judgetest.Scratch("pyramid")
        self.addCleanup(s.close)
        status, out, err = self.launch(
            "echo 500 > /proc/self/oom_score_adj", "--stdout", s.path("out"),
            command="cat /proc/self/oom_score_adj; ulimit -l; ulimit -c")
        self.assertEqual(status, 0, err)
        with open(s.path("out")) as f:
            said = f.read().split()
        # Lowering a positive value needs root: without it, it stays.
        self.assertEqual(said, ["0" if os.geteuid() == 0 else "500", "0", "0"])

    def test_a_negative_oom_score_adj_is_refused(self):
        lowered = subprocess.run(["/bin/sh", "-c", "echo -5 > /proc/self/oom_score_adj"],
                                 capture_output=True).returncode == 0
        if not lowered:
            print("SKIPPED: a negative oom_score_adj: this process cannot set one (it needs "
                  "CAP_SYS_RESOURCE)")
            return
        status, out, err = self.launch("echo -5 > /proc/self/oom_score_adj")
        self.assertEqual((status, out), (2, ""))
        self.assertIn("oom_score_adj is -5", err)

    def test_a_program_that_never_starts_gets_no_report(self):
        # The setup's failure before the exec, or a stop before it, is the
        # launcher's, not an end of the program's; a program's own exit
        # status 127 is its own.
        s = judgetest.Scratch("pyramid")
        self.addCleanup(s.close)
        stderr = ["--stderr", s.path("stderr")]
        for options, command, said in (
                (["--filter", "--dir", "/nonexistent-folder"], "/bin/true",
                 "/nonexistent-folder: No such file or directory"),
                (["--wrapped", "--wall-limit", "1"], "while :; do :; done",
                 "stopped at the wall limit before the program's exec")):
            with self.subTest(options=options):
                status, out, err = self.launch(":", *options, *stderr, command=command)
                self.assertEqual((status, out), (2, ""), err)
                self.assertEqual(err, f"launch: the program never started: {said}\n")
        status, out, err = self.launch(":", "--filter", *stderr, command="exit 127")
        self.assertEqual((status, runs.parse_report(out).exit), (0, 127), err)

    def test_as_root_a_group_that_cannot_be_made_stops_the_run(self):
        unshare = shutil.which("unshare")
        if os.geteuid() != 0 or unshare is None:
            print("SKIPPED: a group that cannot be made: needs root and unshare (a mount "
                  "namespace whose cgroup folders are hidden)")
            return
        launcher = os.path.join(judgetest.tooltest.BIN_DIR, "launch")
        # In a mount namespace of its own, a read-only tmpfs over the
        # control groups' folders: no hierarchy can be written.
        p = subprocess.run([unshare, "--mount", "/bin/sh", "-c",
                            "mount -t tmpfs -o ro none /sys/fs/cgroup && exec \"$@\"", "sh",
                            launcher, "--group-memory", str(64 << 20), "--", "/bin/true"],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        self.assertEqual((p.returncode, p.stdout), (2, ""), p.stderr)
        self.assertIn("launch: no control group", p.stderr)
        self.assertEqual(groups_left(), [])


class Reports(unittest.TestCase):
    """The launcher's report has one reader, which refuses any line that is
    not exactly the launcher's, never raising anything else."""

    GOOD = FAKE_REPORT.strip()
    BAD = [
        ("", "0 lines"),
        (GOOD + "\n" + GOOD, "2 lines"),
        (GOOD.replace("exit=0", "exit=zz"), "exit is not a number"),
        (GOOD.replace("exit=0", "exit="), "exit is not a number"),
        (GOOD.replace("exit=0", "exit=1" + "0" * 30), "exit is not a number"),
        (GOOD.replace("exit=0", "exit=--5"), "exit is not a number"),
        (GOOD.replace("exit=0", "exit=\u00b2"), "exit is not a number"),
        (GOOD.replace("stopped=none", "stopped=never"), "stopped is not one of"),
        (GOOD.replace("signal=0 ", ""), "no signal"),
        (GOOD + " signal=9", "unexpected field 'signal=9'"),
        (GOOD + " extra=1", "unexpected field"),
        (GOOD + " junk", "unexpected field"),
        (GOOD.replace("refused_calls=-", "refused_calls=$(id)"), "not a list of calls"),
        (GOOD.replace("refused_calls=-", "refused_calls=" + ",".join("abcde")),
         "not a list of calls"),
        ("\x00\xff" * 1000, "unexpected field"),
    ]

    def test_good(self):
        report = runs.parse_report(FAKE_REPORT)
        self.assertEqual((report.exit, report.cpu, report.output), (0, 0.1, "file"))

    def test_bad(self):
        for text, why in self.BAD:
            with self.subTest(text=text[:60]):
                with self.assertRaises(runs.ReportError) as caught:
                    runs.parse_report(text)
                self.assertIn(why, str(caught.exception))

    # Launchers that misbehave: invoke refuses in one line, without a trace.
    FAKES = {
        "garbage": "printf 'exit=zz signal=\\033[2J\\n'",
        "two reports": f"printf '{GOOD}\\n{GOOD}\\n'",
        "a flood": "head -c 100000000 /dev/zero; head -c 100000000 /dev/zero >&2",
        "a crash": "kill -SEGV $$",
    }

    def test_a_launcher_that_misbehaves(self):
        s = judgetest.Scratch("pyramid")
        self.addCleanup(s.close)
        s.write("example.in", example())
        s.test_list(["example.in"], {"right": "accepted main"})
        self.assertEqual(s.package("pkg")[0], 0)
        os.remove(s.path("bin", "launch"))
        for name, body in self.FAKES.items():
            with self.subTest(launcher=name):
                s.add_program("launch", "#!/bin/sh\n" + body + "\n")
                # invoke itself under the real launcher, which measures it.
                report, why = runs.launch(os.path.join(judgetest.tooltest.BIN_DIR, "launch"), [
                    "--stdout", s.path("out"), "--stderr", s.path("err"), "--wall-limit", "120",
                    "--", sys.executable, os.path.join(judgetest.TOOLS, "invoke"),
                    s.path("pkg"), "--bin-dir", s.bin])
                self.assertIsNotNone(report, why)
                with open(s.path("out")) as f:
                    out = f.read()
                with open(s.path("err"), errors="replace") as f:
                    err = f.read()
                self.assertEqual((report.exit, out), (2, ""))
                # Its output read with a bound: invoke stays small.
                self.assertLess(report.process_peak_kib, 100 * 1024)
                self.assertNotIn("Traceback", err)
                self.assertNotIn("\x1b", err)
                self.assertEqual(len(err.splitlines()), 1, err[:500])
                self.assertLess(len(err), 2000)


if __name__ == "__main__":
    main()
