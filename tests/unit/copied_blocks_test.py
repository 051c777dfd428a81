#!/usr/bin/env python3
"""Every block that the programs copy from one another is the same in each
program that holds it.

Each program is one self-contained source file, as a judge compiles it, so the
plumbing they share (the descriptor guard, the same-file check, the limit
readers, the huge-page hint, ...) is copied, each copy between the lines

    // ---- copied block: NAME ----
    // ---- end of copied block: NAME ----

prefix_solver has no function but main, so it holds its copies as lambdas,
one level further in: "const auto NAME = [captures](PARAMS) NOEXCEPT -> TYPE {"
... "};".  They are compared after that form is turned back into
"TYPE NAME(PARAMS) NOEXCEPT {" ... "}", which is why each of its lambdas states
its return type.  Comments are compared word by word and code token by token,
so copies may wrap their lines differently, and may differ in nothing else.

usage: copied_blocks_test.py [--root DIR]
"""

import argparse
import difflib
import os
import re
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCES = ["pyramid/tree_solver.cpp", "pyramid/pairwise_solver.cpp",
           "pyramid/bounds_solver.cpp", "pyramid/segment_tree.cpp", "army/prefix_solver.cpp"]

BEGIN = re.compile(r"^\s*// ---- copied block: (.+) ----$")
END = re.compile(r"^\s*// ---- end of copied block: (.+) ----$")
LAMBDA = re.compile(r"^(\s*)const auto (\w+) = \[[^\]]*\]\((.*)\)( noexcept)? -> (.+) \{$")


class BlockError(Exception):
    pass


def blocks_of(text: str, where: str) -> dict:
    """NAME -> the lines of that block in `text`, markers left out."""
    found, name, lines = {}, None, []
    for number, line in enumerate(text.splitlines(), 1):
        begin, end = BEGIN.match(line), END.match(line)
        if begin:
            if name is not None:
                raise BlockError(f"{where}:{number}: block {begin[1]!r} starts inside {name!r}")
            if begin[1] in found:
                raise BlockError(f"{where}:{number}: block {begin[1]!r} appears twice")
            name, lines = begin[1], []
        elif end:
            if end[1] != name:
                raise BlockError(f"{where}:{number}: end of {end[1]!r} inside {name!r}")
            found[name], name = lines, None
        elif name is not None:
            lines.append(line)
    if name is not None:
        raise BlockError(f"{where}: block {name!r} has no end")
    return found


def as_functions(lines: list) -> list:
    """Lambda copies turned back into the free functions they copy."""
    out, closing = [], None
    for line in lines:
        lam = LAMBDA.match(line)
        if lam:
            indent, name, params, noexcept_part, result = lam.groups()
            out.append(f"{indent}{result} {name}({params}){noexcept_part or ''} {{")
            closing = indent + "};"
        elif closing is not None and line == closing:
            out.append(closing[:-1])
            closing = None
        else:
            out.append(line)
    return out


def normal_form(lines: list) -> list:
    """Comment words and code tokens, in order: what a copy must keep."""
    tokens = []
    for line in as_functions(lines):
        code, _, comment = line.partition("//")
        tokens += code.split()
        tokens += ["//" + word for word in comment.split()]
    return tokens


def all_blocks(texts: dict) -> dict:
    """NAME -> {source: normal form} over every source."""
    blocks = {}
    for where, text in texts.items():
        for name, lines in blocks_of(text, where).items():
            blocks.setdefault(name, {})[where] = normal_form(lines)
    return blocks


def problems(texts: dict) -> list:
    """What is wrong with the copies in these sources; empty when all agree."""
    found = []
    for name, copies in sorted(all_blocks(texts).items()):
        if len(copies) < 2:
            found.append(f"block {name!r} is held by {', '.join(copies)} alone: no copy")
            continue
        sources = sorted(copies)
        first = sources[0]
        if not any(not t.startswith("//") for t in copies[first]):
            found.append(f"block {name!r} holds no code")
        for other in sources[1:]:
            if copies[other] != copies[first]:
                diff = "\n".join(difflib.unified_diff(copies[first], copies[other], first,
                                                      other, lineterm="", n=3))
                found.append(f"block {name!r} differs between {first} and {other}:\n{diff}")
    return found


def read_sources(root: str) -> dict:
    texts = {}
    for source in SOURCES:
        with open(os.path.join(root, source), encoding="utf-8") as f:
            texts[source] = f.read()
    return texts


class CopiedBlocks(unittest.TestCase):
    root = ROOT

    def setUp(self):
        self.texts = read_sources(self.root)

    def test_every_copy_is_the_same(self):
        self.assertEqual(problems(self.texts), [])

    def test_the_shared_plumbing_is_marked(self):
        blocks = all_blocks(self.texts)
        every = {"pyramid/tree_solver.cpp", "pyramid/pairwise_solver.cpp",
                 "pyramid/bounds_solver.cpp", "army/prefix_solver.cpp"}
        for name in ("hold_standard_descriptors", "same_file", "empty_output",
                     "system_error_text"):
            self.assertEqual(set(blocks.get(name, {})), every, name)
        self.assertEqual(set(blocks.get("memory limits", {})),
                         {"pyramid/tree_solver.cpp", "pyramid/pairwise_solver.cpp",
                          "army/prefix_solver.cpp"})
        self.assertEqual(set(blocks.get("prefer_huge_pages", {})),
                         {"pyramid/segment_tree.cpp", "army/prefix_solver.cpp"})

    def test_a_changed_copy_is_found(self):
        # One token changed in one copy, a comment word in another, a lambda
        # that loses its return type: each is reported.
        for source, old, new in (
                ("pyramid/bounds_solver.cpp", "fd <= 2", "fd < 2"),
                ("pyramid/pairwise_solver.cpp", "through\n// a symbolic", "by\n// a symbolic"),
                ("army/prefix_solver.cpp", "[](const char* a, const char* b) -> bool {",
                 "[](const char* a, const char* b) {")):
            texts = dict(self.texts)
            self.assertIn(old, texts[source])
            texts[source] = texts[source].replace(old, new, 1)
            self.assertNotEqual(problems(texts), [], f"{source}: {new!r}")

    def test_rewrapping_is_no_change(self):
        texts = dict(self.texts)
        old = "    std::error_code error;\n    return std::filesystem::equivalent"
        self.assertIn(old, texts["pyramid/tree_solver.cpp"])
        texts["pyramid/tree_solver.cpp"] = texts["pyramid/tree_solver.cpp"].replace(
            old, "    std::error_code\n        error;\n    return std::filesystem::equivalent")
        self.assertEqual(problems(texts), [])

    def test_broken_markers_are_refused(self):
        with self.assertRaises(BlockError):
            blocks_of("// ---- copied block: a ----\nint x;\n", "t")
        with self.assertRaises(BlockError):
            blocks_of("// ---- copied block: a ----\n// ---- end of copied block: b ----\n", "t")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=ROOT)
    args, rest = parser.parse_known_args()
    CopiedBlocks.root = args.root
    unittest.main(argv=[sys.argv[0]] + rest)
