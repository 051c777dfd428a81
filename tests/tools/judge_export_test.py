"""tools/package --format icpc and --format polygon, judged as the formats
say: every submission directory compiled alone with plain g++ and run on
every test with the test on standard input, the output validator deciding;
the validators on the validation data; Polygon's problem.xml against its
files.  One build and one compilation of each program per run."""

import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zipfile

import judgetest
from tooltest import main

sys.path.insert(0, judgetest.TOOLS)
import judge_export  # noqa: E402

GXX = ["g++", "-O2", "-std=c++17"]

# The solvers' CPU-time limit in these runs, set on each child: far above
# what tree_solver needs on the largest test here, far below pairwise_solver.
CPU_SECONDS = 1

LISTS = {
    "pyramid": (["examples/pyramid.in",
                 "hand/upper.in",    # bounds_solver leaves out interval 1
                 "pyramid_gen --shape chain --n 30 --max 100 --seed 3",
                 "pyramid_gen --shape touching --n 20 --max 10 --seed 4 --layout mixed",
                 # pairwise_solver: billions of steps; tree_solver: milliseconds.
                 "pyramid_gen --shape chain --n 100004 --max 1000000 --seed 8"],
                {"hand/upper.in": b"2\n3 4\n1 3\n"},
                {"tree_solver": "main", "pairwise_solver": "time-limit-exceeded",
                 "bounds_solver": "wrong-answer"}),
    "army": (["examples/army.in",
              "hand/crlf.in",
              "army_gen --shape periodic --length 300 --period 4 --letters 3 --seed 1",
              "army_gen --shape random --length 0 --seed 2",
              "army_gen --shape fibonacci --length 77 --seed 3 --eol crlf"],
             {"hand/crlf.in": b"ab\rab\r\n"},
             {"prefix_solver": "main"}),
}

# What each ICPC submission directory must get (the format's defaults).
RULES = {"accepted": ({"AC"}, {"AC"}), "wrong_answer": ({"AC", "WA"}, {"WA"}),
         "time_limit_exceeded": ({"AC", "TLE"}, {"TLE"})}

NAME = re.compile(r"^[a-zA-Z0-9_][a-zA-Z0-9_.-]{0,254}$")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def files_under(folder):
    found = []
    for root, _, names in os.walk(folder):
        found += [os.path.relpath(os.path.join(root, n), folder) for n in names]
    return sorted(found)


def compile_dir(folder, out):
    sources = sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".cpp"))
    p = subprocess.run(GXX + ["-o", out] + sources, capture_output=True, text=True)
    if p.returncode != 0:
        raise AssertionError(f"g++ of {folder}: {p.stderr}")
    return out


def limit_cpu():
    resource.setrlimit(resource.RLIMIT_CPU, (CPU_SECONDS, CPU_SECONDS + 1))


class Exports(unittest.TestCase):
    """Both tasks exported once in both formats, shared by the cases."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="judge-export-")
        cls.s = {}
        cls.out = {}
        for task, (lines, files, tags) in LISTS.items():
            s = judgetest.Scratch(task)
            cls.s[task] = s
            os.makedirs(s.path("examples"))
            shutil.copy(os.path.join(judgetest.REPO, "examples", task + ".in"),
                        s.path("examples", task + ".in"))
            for name, data in files.items():
                s.write(name, data)
            list_path = s.test_list(lines, tags)
            for fmt in ("icpc", "polygon"):
                status, _, stderr = s.package(fmt, list_path, "--format", fmt)
                assert status == 0, stderr
            cls.out[task] = s
        cls.built = {}

    @classmethod
    def tearDownClass(cls):
        for s in cls.s.values():
            s.close()
        shutil.rmtree(cls.root, ignore_errors=True)

    @classmethod
    def program(cls, key, folder):
        """One compilation per program and run."""
        if key not in cls.built:
            cls.built[key] = compile_dir(folder, os.path.join(cls.root, key.replace("/", "_")))
        return cls.built[key]

    def icpc(self, task):
        return self.s[task].path("icpc", task)

    def test_icpc_layout_and_reproducible_zip(self):
        for task in LISTS:
            with self.subTest(task=task):
                folder = self.icpc(task)
                self.assertRegex(os.path.basename(folder), r"^[a-z0-9]+$")
                names = files_under(folder)
                for rel in names:
                    for part in rel.split(os.sep):
                        self.assertRegex(part, NAME, rel)
                yaml = read(os.path.join(folder, "problem.yaml")).decode()
                for line in ["problem_format_version: 2025-09", "type: pass-fail",
                             f"uuid: {judge_export.task_uuid(task)}", "allow_file_writing: true",
                             "  time_limit: 2.0", "  memory: 256"]:
                    self.assertIn(line + "\n", yaml)
                # The output limit holds the largest answer twice and its input.
                output = int(re.search(r"^  output: (\d+)$", yaml, re.M).group(1))
                data = os.path.join(folder, "data")
                largest = max(2 * os.path.getsize(os.path.join(data, rel[:-3] + ".ans")) +
                              os.path.getsize(os.path.join(data, rel))
                              for rel in files_under(data)
                              if rel.endswith(".in") and rel.split(os.sep)[0] in ("sample", "secret"))
                self.assertGreaterEqual(output * 2 ** 20, largest)
                self.assertEqual([n for n in names if n.startswith("data/sample/")],
                                 ["data/sample/01.ans", "data/sample/01.in"])
                self.assertIn("statement/problem.en.tex", names)
                # The zip holds the tree's files at its root, byte for byte.
                with zipfile.ZipFile(folder + ".zip") as z:
                    self.assertEqual(sorted(z.namelist()), names)
                    for rel in names:
                        self.assertEqual(z.read(rel), read(os.path.join(folder, rel)), rel)
                # A second build gives the same tree and zip.
                s = self.s[task]
                status, _, stderr = s.package("again", s.path("tests.list"), "--format", "icpc")
                self.assertEqual(status, 0, stderr)
                again = s.path("again", task)
                self.assertEqual(files_under(again), names)
                for rel in names:
                    self.assertEqual(read(os.path.join(again, rel)),
                                     read(os.path.join(folder, rel)), rel)
                self.assertEqual(read(again + ".zip"), read(folder + ".zip"))

    def test_submissions_carry_the_current_sources(self):
        folder = self.icpc("pyramid")
        tree = os.path.join(folder, "submissions", "accepted", "tree_solver")
        self.assertEqual(sorted(os.listdir(tree)), ["segment_tree.cpp", "segment_tree.h",
                                                     "stdio_adapter.cpp", "tree_solver.cpp"])
        for name in ("segment_tree.cpp", "segment_tree.h", "tree_solver.cpp"):
            self.assertEqual(read(os.path.join(tree, name)),
                             read(os.path.join(judgetest.REPO, "pyramid", name)))
        self.assertEqual(read(os.path.join(tree, "stdio_adapter.cpp")),
                         read(judge_export.ADAPTER))

    def verdict(self, task, program, test_in, answer):
        work = tempfile.mkdtemp(dir=self.root)
        try:
            with open(test_in, "rb") as stdin:
                p = subprocess.run([program], cwd=work, stdin=stdin, capture_output=True,
                                   preexec_fn=limit_cpu, timeout=120)
        finally:
            shutil.rmtree(work)
        if p.returncode in (-signal.SIGXCPU, -signal.SIGKILL):
            return "TLE"
        if p.returncode != 0:
            return "RTE"
        validator = self.program(f"{task}/output", os.path.join(self.icpc(task), "output_validator"))
        feedback = tempfile.mkdtemp(dir=self.root) + os.sep
        v = subprocess.run([validator, test_in, answer, feedback], input=p.stdout,
                           capture_output=True)
        shutil.rmtree(feedback)
        return {42: "AC", 43: "WA"}.get(v.returncode, f"judge error {v.returncode}")

    def test_submissions_by_the_format_rules(self):
        for task in LISTS:
            folder = self.icpc(task)
            data = os.path.join(folder, "data")
            tests = [os.path.join(data, rel) for rel in files_under(data)
                     if rel.endswith(".in") and rel.split(os.sep)[0] in ("sample", "secret")]
            submissions = os.path.join(folder, "submissions")
            for directory in sorted(os.listdir(submissions)):
                for solver in sorted(os.listdir(os.path.join(submissions, directory))):
                    with self.subTest(task=task, submission=f"{directory}/{solver}"):
                        program = self.program(f"{task}/{solver}",
                                               os.path.join(submissions, directory, solver))
                        got = {t: self.verdict(task, program, t, t[:-3] + ".ans") for t in tests}
                        permitted, required = RULES[directory]
                        self.assertLessEqual(set(got.values()), permitted, got)
                        self.assertTrue(set(got.values()) & required, got)

    def test_validators_on_the_validation_data(self):
        for task in LISTS:
            folder = self.icpc(task)
            data = os.path.join(folder, "data")
            validators = os.path.join(folder, "input_validators")
            (name,) = os.listdir(validators)
            in_validator = self.program(f"{task}/input", os.path.join(validators, name))
            out_validator = self.program(f"{task}/output", os.path.join(folder, "output_validator"))
            kinds = {}
            for rel in files_under(data):
                if not rel.endswith(".in"):
                    continue
                kind = rel.split(os.sep)[0]
                kinds[kind] = kinds.get(kind, 0) + 1
                base = os.path.join(data, rel[:-3])
                with self.subTest(task=task, test=rel):
                    with open(base + ".in", "rb") as f:
                        status = subprocess.run([in_validator], stdin=f, capture_output=True)
                    self.assertEqual(status.returncode == 42, kind != "invalid_input",
                                     status.stderr)
                    if kind == "invalid_input":
                        continue
                    team = base + (".out" if kind.endswith("_output") else ".ans")
                    feedback = tempfile.mkdtemp(dir=self.root) + os.sep
                    with open(team, "rb") as f:
                        v = subprocess.run([out_validator, base + ".in", base + ".ans", feedback],
                                           stdin=f, capture_output=True)
                    message = read(feedback + "judgemessage.txt").decode()
                    shutil.rmtree(feedback)
                    self.assertEqual(v.returncode, 43 if kind == "invalid_output" else 42,
                                     message)
            expected = {"sample", "secret", "invalid_input", "invalid_output"}
            if task == "pyramid":
                expected.add("valid_output")
            self.assertEqual(set(kinds), expected)

    def test_polygon_problem_xml_matches_its_files(self):
        for task, (lines, _, tags) in LISTS.items():
            with self.subTest(task=task):
                folder = self.s[task].path("polygon", task)
                root = ET.parse(os.path.join(folder, "problem.xml")).getroot()
                judging = root.find("judging")
                self.assertEqual((judging.get("input-file"), judging.get("output-file")),
                                 (f"{task}.in", f"{task}.out"))
                testset = judging.find("testset")
                self.assertEqual(testset.findtext("time-limit"), "2000")
                self.assertEqual(testset.findtext("memory-limit"), str(256 * 2 ** 20))
                count = int(testset.findtext("test-count"))
                self.assertEqual(count, len(lines))
                self.assertEqual(len(testset.find("tests")), count)
                named = {"problem.xml"}
                for i in range(1, count + 1):
                    named.add(testset.findtext("input-path-pattern") % i)
                    named.add(testset.findtext("answer-path-pattern") % i)
                samples = [t.get("sample") for t in testset.find("tests")]
                self.assertEqual(samples, ["true"] + [None] * (count - 1))
                for source in root.iter("source"):
                    named.add(source.get("path"))
                for f in root.find("files").find("resources"):
                    named.add(f.get("path"))
                self.assertEqual(named, set(files_under(folder)))
                solutions = {s.find("source").get("path"): s.get("tag")
                             for s in root.find("assets").find("solutions")}
                self.assertEqual(solutions, {f"solutions/{solver}.cpp": judge_export.POLYGON_TAG[tag]
                                             for solver, tag in tags.items()})
                for i in range(1, count + 1):
                    test = os.path.join(folder, testset.findtext("input-path-pattern") % i)
                    answer = os.path.join(folder, testset.findtext("answer-path-pattern") % i)
                    self.assertEqual(read(answer),
                                     read(self.s[task].path("icpc", task, "data",
                                                            "sample" if i == 1 else "secret",
                                                            f"{i:02d}.ans")))
                    self.assertTrue(os.path.isfile(test))

    def test_polygon_programs_compile_alone_and_judge_alike(self):
        folder = self.s["pyramid"].path("polygon", "pyramid")
        root = ET.parse(os.path.join(folder, "problem.xml")).getroot()
        assets = root.find("assets")
        one = tempfile.mkdtemp(dir=self.root)
        # Each program is one source with the resources (headers) beside it.
        for rel in [assets.find("checker").find("source").get("path"),
                    assets.find("validators").find("validator").find("source").get("path"),
                    "solutions/tree_solver.cpp"]:
            shutil.copytree(os.path.join(folder, "files"), one, dirs_exist_ok=True)
            shutil.copy(os.path.join(folder, rel), one)
        checker = os.path.join(self.root, "polygon_check")
        validator = os.path.join(self.root, "polygon_validate")
        solver = os.path.join(self.root, "polygon_tree_solver")
        for source, out in (("pyramid_check.cpp", checker),
                            ("polygon_pyramid_validator.cpp", validator),
                            ("tree_solver.cpp", solver)):
            p = subprocess.run(GXX + ["-o", out, os.path.join(one, source)], capture_output=True,
                               text=True)
            self.assertEqual(p.returncode, 0, p.stderr)
        tests = os.path.join(folder, "tests")
        for name in sorted(n for n in os.listdir(tests) if not n.endswith(".a")):
            with self.subTest(test=name):
                test = os.path.join(tests, name)
                with open(test, "rb") as f:
                    self.assertEqual(subprocess.run([validator], stdin=f).returncode, 0)
                work = tempfile.mkdtemp(dir=self.root)
                shutil.copy(test, os.path.join(work, "pyramid.in"))
                subprocess.run([solver], cwd=work, check=True)
                out = os.path.join(work, "pyramid.out")
                self.assertEqual(read(out), read(test + ".a"))
                # Polygon's order gives today's verdict, on the answer and on
                # an answer that lists nothing.
                nothing = os.path.join(work, "nothing.out")
                with open(nothing, "wb") as f:
                    f.write(b"0\n")
                verdicts = set()
                for given in (out, nothing):
                    three = subprocess.run([checker, test, given, test + ".a"],
                                           capture_output=True)
                    two = subprocess.run([os.path.join(judgetest.tooltest.BIN_DIR,
                                                       "pyramid_check"), test, given],
                                         capture_output=True)
                    self.assertEqual((three.returncode, three.stdout), (two.returncode, two.stdout))
                    verdicts.add(three.returncode)
                shutil.rmtree(work)
                self.assertIn(0, verdicts)


if __name__ == "__main__":
    main()
