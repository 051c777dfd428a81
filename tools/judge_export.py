"""The judge formats of tools/package: the ICPC problem package (format
2025-09, which DOMjudge, Kattis and BAPCtools read) and Polygon's package
(problem.xml).  tools/package makes and checks the tests and their answers;
this module lays them out with the statement, the validators, the checker and
the solutions, all copied from the checkout as they are now.

Both write OUT/TASK (a directory named for the task: lower-case letters only)
and OUT/TASK.zip, with the files at the zip's root, as DOMjudge's problem
import takes it.  Files are written in a fixed order with fixed times and
modes, so the same tests give the same bytes, tree and zip alike."""

import os
import re
import subprocess
import uuid
import zipfile
from xml.sax.saxutils import quoteattr

import testset

TOOLS = os.path.dirname(os.path.abspath(__file__))
JUDGE = os.path.join(TOOLS, "judge")

# Each solver's own source files, relative to the checkout.
SOLVER_SOURCES = {
    "tree_solver": ["pyramid/tree_solver.cpp", "pyramid/segment_tree.h",
                    "pyramid/segment_tree.cpp"],
    "pairwise_solver": ["pyramid/pairwise_solver.cpp"],
    "bounds_solver": ["pyramid/bounds_solver.cpp"],
    "prefix_solver": ["army/prefix_solver.cpp"],
}
ADAPTER = os.path.join(JUDGE, "stdio_adapter.cpp")

TITLES = {"pyramid": "Pyramid", "army": "Army"}

# The ICPC format's directory for each tag, and Polygon's tag.
ICPC_DIRECTORY = {"main": "accepted", "correct": "accepted",
                  "time-limit-exceeded": "time_limit_exceeded", "wrong-answer": "wrong_answer"}
POLYGON_TAG = {"main": "main", "correct": "accepted",
               "time-limit-exceeded": "time-limit-exceeded", "wrong-answer": "wrong-answer"}

# The judge programs: the main source of each, in tools/judge or tools/; the
# headers it includes are found from its #include lines.
ICPC_INPUT_VALIDATOR = {"pyramid": "judge/icpc_pyramid_input.cpp",
                        "army": "judge/icpc_army_input.cpp"}
ICPC_OUTPUT_VALIDATOR = {"pyramid": "judge/icpc_pyramid_output.cpp",
                         "army": "judge/icpc_army_output.cpp"}
POLYGON_CHECKER = {"pyramid": "pyramid_check.cpp", "army": "judge/polygon_army_checker.cpp"}
POLYGON_VALIDATOR = {"pyramid": "judge/polygon_pyramid_validator.cpp",
                     "army": "judge/polygon_army_validator.cpp"}

# Inputs that break the task contract or pass the statement's bounds, for
# data/invalid_input.
INVALID_INPUTS = {
    "pyramid": [
        ("count-without-pairs", b"3\n"),
        ("first-above-second", b"2\n1 3\n5 4\n"),
        ("letter", b"2\n1 3\n4 x\n"),
        ("past-the-range", b"1\n0 2147483648\n"),
        # Past the statement's bounds (tools/judge/pyramid_bounds.h), within the contract.
        ("coordinate-past-the-statement", b"1\n0 8388608\n"),
        ("count-past-the-statement", b"100005\n" + b"0 0\n" * 100005),
        ("negative", b"1\n-1 3\n"),
        ("zero-count", b"0\n"),
        ("empty", b""),
        ("token-after-the-pairs", b"1\n1 2\n3\n"),
    ],
    "army": [
        ("two-lines", b"ab\ncd\n"),
        ("blank-lines", b"\n\n"),
        ("byte-after-crlf", b"ab\r\nx"),
        ("line-feed-first", b"\nab"),
        ("longer-than-the-statement", b"a" * (10 ** 7 + 1) + b"\n"),
    ],
}

# Fixed per task, so that a judge updates the problem instead of adding one.
UUID_NAMESPACE = uuid.UUID("6f1c2a4e-7d3b-4e59-9a0c-3b8e5d2f1a77")

# Zip entries: a fixed time (the earliest a zip can hold) and mode.
ZIP_TIME = (1980, 1, 1, 0, 0, 0)
ZIP_MODE = 0o644 << 16


class ExportError(Exception):
    """Something the export needs is missing or does not behave."""


def task_uuid(task):
    return str(uuid.uuid5(UUID_NAMESPACE, task))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def included(source):
    """`source` (relative to tools/) and every header it includes, directly
    or through another header: {name in the package: path}."""
    found, todo = {}, [os.path.join(TOOLS, source)]
    while todo:
        path = todo.pop()
        name = os.path.basename(path)
        if name in found:
            continue
        found[name] = path
        for header in re.findall(rb'^#include "([^"]+)"', read(path), re.M):
            header = header.decode()
            for folder in (os.path.dirname(path), TOOLS):
                candidate = os.path.join(folder, header)
                if os.path.isfile(candidate):
                    todo.append(candidate)
                    break
            else:
                raise ExportError(f"{path}: included {header} not found")
    return found


def solver_files(solver, source_dir):
    if solver not in SOLVER_SOURCES:
        raise ExportError(f"no sources known for solver {solver}")
    files = {}
    for rel in SOLVER_SOURCES[solver]:
        path = os.path.join(source_dir, rel)
        if not os.path.isfile(path):
            raise ExportError(f"{solver}: {path} not found (give --source-dir, the checkout)")
        files[os.path.basename(rel)] = path
    return files


def one_file_solver(solver, source_dir):
    """The solver as one source file, for a judge that compiles one file per
    solution: its header, then its other sources, each without the #include
    of the header (and the header without #pragma once)."""
    files = solver_files(solver, source_dir)
    headers = [n for n in files if n.endswith(".h")]
    order = headers + [n for n in files if not n.endswith(".h") and n != solver + ".cpp"]
    order.append(solver + ".cpp")
    parts = []
    for name in order:
        text = read(files[name])
        text = re.sub(rb"^#pragma once\n", b"", text, flags=re.M)
        for header in headers:
            text = text.replace(f'#include "{header}"\n'.encode(), b"")
        parts.append(f"// ---- {name}\n".encode() + text)
    return b"\n".join(parts)


class Tree:
    """A package being written: {relative path: bytes}, written out at once."""

    def __init__(self):
        self.files = {}

    def add(self, rel, data):
        if rel in self.files:
            raise ExportError(f"{rel} written twice")
        self.files[rel] = data if isinstance(data, bytes) else data.encode()

    def write(self, folder):
        for rel in sorted(self.files):
            path = os.path.join(folder, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(self.files[rel])

    def write_zip(self, path):
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for rel in sorted(self.files):
                info = zipfile.ZipInfo(rel, date_time=ZIP_TIME)
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = ZIP_MODE
                info.create_system = 3
                z.writestr(info, self.files[rel])


def pyramid_layouts(answer):
    """The answer in tree_solver's layout, as the other solvers write it:
    {name: bytes} for pairwise_solver's and bounds_solver's layouts and the
    ascending one with a final line break."""
    head, _, rest = answer.partition(b"\n")
    indices = rest.split()
    descending = b"".join(i + b" " for i in indices)
    ascending = b"".join(i + b" " for i in reversed(indices))
    return {"pairwise-layout": head + b"\n" + descending,
            "bounds-layout": head + b"\n" + ascending,
            "ascending-line-break": head + b"\n" + ascending + b"\n"}


def pyramid_wrong(data, answer):
    """{name: output} that the checker must reject, from a test whose answer
    lists at least one index."""
    head, _, rest = answer.partition(b"\n")
    indices = [int(i) for i in rest.split()]
    n = int(data.split()[0])
    listed = set(indices)
    extra = next((i for i in range(n - 1, 0, -1) if i not in listed), n)
    layout = lambda xs: f"{len(xs)}\n".encode() + b"".join(b"%d " % i for i in xs) + b"\n"  # noqa: E731
    return {"missing-index": layout(indices[1:]),
            "extra-index": layout(sorted(indices + [extra], reverse=True)),
            "wrong-count": f"{int(head) + 1}\n".encode() + rest}


def army_wrong(answer):
    numbers = answer.split()
    joined = lambda xs: b" ".join(xs) + b"\n"  # noqa: E731
    return {"missing-number": joined(numbers[:-1]),
            "extra-number": joined(numbers + [b"1"]),
            "wrong-number": joined([b"%d" % (int(numbers[0]) + 2)] + numbers[1:]),
            "no-final-line-feed": answer.rstrip(b"\n")}


def validation_data(task, rows):
    """(valid_output, invalid_output): lists of (name, input, answer, output),
    from the first test whose answer is not empty."""
    for _, data, answer, _, _ in rows:
        if task == "pyramid" and answer.split()[1:]:
            return ([(name, data, answer, out) for name, out in pyramid_layouts(answer).items()],
                    [(name, data, answer, out) for name, out in pyramid_wrong(data, answer).items()])
        if task == "army" and answer:
            return [], [(name, data, answer, out) for name, out in army_wrong(answer).items()]
    return [], []


def output_limit_mib(rows):
    """The output limit: the largest answer twice (the answer file the solver
    writes, then its copy on standard output) plus its input (the adapter's
    copy of standard input), with room to spare, as a power of two MiB; at
    least 8 MiB, the usual default."""
    largest = max(2 * len(answer) + len(data) for _, data, answer, _, _ in rows)
    mib = 8
    while mib * 2 ** 20 < 1.5 * largest:
        mib *= 2
    return mib


def limit_text(seconds):
    return repr(float(seconds))


def statement(task, time_limit, memory_mib):
    text = read(os.path.join(JUDGE, f"{task}.en.tex")).decode()
    return text.replace("@time_limit@", f"{time_limit:g}").replace("@memory@", str(memory_mib))


def run_validator(program, data):
    p = subprocess.run([program], input=data, capture_output=True)
    return p.returncode, p.stderr.decode(errors="replace").strip()


def check_icpc(task, tree, bin_dir, scratch):
    """Runs the built ICPC validators over what the package holds: 42 on
    every test, not 42 on every invalid input, accepted on every answer and
    valid output, rejected on every invalid output."""
    in_validator = os.path.join(bin_dir, os.path.basename(ICPC_INPUT_VALIDATOR[task])[:-4])
    out_validator = os.path.join(bin_dir, os.path.basename(ICPC_OUTPUT_VALIDATOR[task])[:-4])
    for program in (in_validator, out_validator):
        if not os.access(program, os.X_OK):
            raise ExportError(f"not built: {program}")
    files = tree.files
    feedback = os.path.join(scratch, "feedback") + os.sep
    os.makedirs(feedback, exist_ok=True)
    for rel in sorted(files):
        if not rel.startswith("data/") or not rel.endswith(".in"):
            continue
        base = rel[:-3]
        status, why = run_validator(in_validator, files[rel])
        invalid = rel.startswith("data/invalid_input/")
        if (status == 42) == invalid:
            raise ExportError(f"the input validator gives exit status {status} on {rel}: {why}")
        if invalid:
            continue
        in_path = os.path.join(scratch, "in")
        ans_path = os.path.join(scratch, "ans")
        with open(in_path, "wb") as f:
            f.write(files[rel])
        with open(ans_path, "wb") as f:
            f.write(files[base + ".ans"])
        output = files.get(base + ".out", files[base + ".ans"])
        p = subprocess.run([out_validator, in_path, ans_path, feedback], input=output,
                           capture_output=True)
        expected = 43 if rel.startswith("data/invalid_output/") else 42
        if p.returncode != expected:
            message = read(os.path.join(feedback, "judgemessage.txt")).decode(errors="replace")
            raise ExportError(f"the output validator gives exit status {p.returncode}, not "
                              f"{expected}, on {base}: {message.strip()}")


def icpc(task, rows, tags, args):
    """The ICPC problem package of the tests in `rows`, as a Tree.
    rows: (name, test, answer, list line, is sample) in list order."""
    tree = Tree()
    memory = args.memory_limit
    tree.add("problem.yaml",
             "problem_format_version: 2025-09\n"
             "type: pass-fail\n"
             f"name: {TITLES[task]}\n"
             f"uuid: {task_uuid(task)}\n"
             "# The submissions answer through tools/judge/stdio_adapter.cpp, which\n"
             f"# writes {testset.TASKS[task]['input']} and reads "
             f"{testset.TASKS[task]['output']} in the working directory.\n"
             "allow_file_writing: true\n"
             "limits:\n"
             f"  time_limit: {limit_text(args.time_limit)}\n"
             + (f"  time_resolution: {time_resolution(args.time_limit)}\n"
                if float(args.time_limit) != int(args.time_limit) else "")
             + f"  memory: {memory}\n"
             f"  output: {output_limit_mib(rows)}\n")
    tree.add("statement/problem.en.tex", statement(task, args.time_limit, memory))
    for name, data, answer, line, sample in rows:
        folder = "data/sample" if sample else "data/secret"
        tree.add(f"{folder}/{name}.in", data)
        tree.add(f"{folder}/{name}.ans", answer)
    tree.add("generators/README.txt",
             "The tests, by the line of tools/testset that made each (generators\n"
             "pyramid_gen and army_gen, seeded; files from tools/testset or examples/):\n\n"
             + "".join(f"{'sample' if sample else 'secret'}/{name}: {line}\n"
                       for name, _, _, line, sample in rows))
    for name, data in INVALID_INPUTS[task]:
        tree.add(f"data/invalid_input/{name}.in", data)
    valid, invalid = validation_data(task, rows)
    for folder, cases in (("valid_output", valid), ("invalid_output", invalid)):
        for name, data, answer, out in cases:
            tree.add(f"data/{folder}/{name}.in", data)
            tree.add(f"data/{folder}/{name}.ans", answer)
            tree.add(f"data/{folder}/{name}.out", out)
    for name, path in included(ICPC_INPUT_VALIDATOR[task]).items():
        tree.add(f"input_validators/{task}_input/{name}", read(path))
    for name, path in included(ICPC_OUTPUT_VALIDATOR[task]).items():
        tree.add(f"output_validator/{name}", read(path))
    for solver, tag in tags.items():
        folder = f"submissions/{ICPC_DIRECTORY[tag]}/{solver}"
        for name, path in solver_files(solver, args.source_dir).items():
            tree.add(f"{folder}/{name}", read(path))
        tree.add(f"{folder}/{os.path.basename(ADAPTER)}", read(ADAPTER))
    return tree


def time_resolution(seconds):
    """The coarsest power of ten that divides the limit as written."""
    decimals = len(repr(float(seconds)).split(".")[1].rstrip("0"))
    return repr(10.0 ** -decimals)


def polygon(task, rows, tags, args):
    """Polygon's package of the tests in `rows`, as a Tree."""
    tree = Tree()
    width = len(rows[0][0])
    files = {}
    checker = os.path.basename(POLYGON_CHECKER[task])
    validator = os.path.basename(POLYGON_VALIDATOR[task])
    for source in (POLYGON_CHECKER[task], POLYGON_VALIDATOR[task]):
        files.update(included(source))
    for name, path in files.items():
        tree.add(f"files/{name}", read(path))
    for name, data, answer, _, _ in rows:
        tree.add(f"{testset.TESTS}/{name}", data)
        tree.add(f"{testset.TESTS}/{name}.a", answer)
    for solver in tags:
        tree.add(f"solutions/{solver}.cpp", one_file_solver(solver, args.source_dir))

    task_info = testset.TASKS[task]
    source = lambda path: f'<source path="{path}" type="cpp.g++17"/>'  # noqa: E731
    xml = ['<?xml version="1.0" encoding="utf-8" standalone="no"?>',
           f'<problem revision="1" short-name="{task}">',
           "  <names>",
           f'    <name language="english" value="{TITLES[task]}"/>',
           "  </names>",
           f'  <judging input-file="{task_info["input"]}" output-file="{task_info["output"]}">',
           '    <testset name="tests">',
           f"      <time-limit>{round(float(args.time_limit) * 1000)}</time-limit>",
           f"      <memory-limit>{args.memory_limit * 2 ** 20}</memory-limit>",
           f"      <test-count>{len(rows)}</test-count>",
           f"      <input-path-pattern>{testset.TESTS}/%0{width}d</input-path-pattern>",
           f"      <answer-path-pattern>{testset.TESTS}/%0{width}d.a</answer-path-pattern>",
           "      <tests>"]
    for name, _, _, line, sample in rows:
        mark = ' sample="true"' if sample else ""
        xml.append(f'        <test method="manual"{mark} description={quoteattr(line)}/>')
    xml += ["      </tests>", "    </testset>", "  </judging>", "  <files>", "    <resources>"]
    xml += [f'      <file path="files/{name}" type="h.g++"/>'
            for name in sorted(files) if name.endswith(".h")]
    xml += ["    </resources>", "    <executables>"]
    xml += [f"      <executable>{source('files/' + name)}</executable>"
            for name in (checker, validator)]
    xml += ["    </executables>", "  </files>", "  <assets>",
            f'    <checker type="testlib">{source("files/" + checker)}</checker>',
            f"    <validators><validator>{source('files/' + validator)}</validator></validators>",
            "    <solutions>"]
    xml += [f'      <solution tag="{POLYGON_TAG[tag]}">{source("solutions/" + solver + ".cpp")}'
            "</solution>" for solver, tag in tags.items()]
    xml += ["    </solutions>", "  </assets>", "</problem>", ""]
    tree.add("problem.xml", "\n".join(xml))
    return tree
