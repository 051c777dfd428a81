"""Shared runner for the problem-setter tools' tests.

A test module calls main(), which takes --bin-dir DIR from the command line
and runs the module's unittest cases; run(tool, *args, files={...}) starts a
tool from DIR in a scratch directory holding the given files."""

import argparse
import os
import resource
import subprocess
import sys
import tempfile
import unittest

BIN_DIR = None


def run(tool, *args, files=None, stdin=None, keep=None):
    """(exit status, stdout, stderr) of `tool args` run where `files`
    (name -> bytes) lie, with `stdin` (bytes) on standard input or none;
    keep: names of files to read back afterwards, returned as a fourth item
    {name: bytes or None}; a folder "feedback" is made for them, as the ICPC
    output validators want one."""
    with tempfile.TemporaryDirectory(prefix="tools-") as scratch:
        for name, data in (files or {}).items():
            with open(os.path.join(scratch, name), "wb") as f:
                f.write(data)
        if keep is not None:
            os.makedirs(os.path.join(scratch, "feedback"))
        given = {"input": stdin} if stdin is not None else {"stdin": subprocess.DEVNULL}
        p = subprocess.run([os.path.join(BIN_DIR, tool), *map(str, args)], cwd=scratch,
                           capture_output=True, timeout=120, **given)
        if keep is None:
            return p.returncode, p.stdout, p.stderr
        kept = {}
        for name in keep:
            path = os.path.join(scratch, name)
            kept[name] = None
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    kept[name] = f.read()
        return p.returncode, p.stdout, p.stderr, kept


def address_space_limit(tool, limit):
    """A preexec function that sets an address-space limit of `limit` bytes
    on `tool`, or None for a sanitizer build, whose shadow memory fits no
    such limit: there the run proves the verdict, not the memory bound, and
    says so."""
    with open(os.path.join(BIN_DIR, tool), "rb") as f:
        if b"__asan_init" in f.read():
            print(f"SKIPPED: {tool}'s address-space limit: a sanitizer build's shadow "
                  "memory fits none")
            return None

    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return limited


def main():
    global BIN_DIR
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    args, rest = parser.parse_known_args()
    BIN_DIR = os.path.abspath(args.bin_dir)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)
