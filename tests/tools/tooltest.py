"""Shared runner for the problem-setter tools' tests.

A test module calls main(), which takes --bin-dir DIR from the command line
and runs the module's unittest cases; run(tool, *args, files={...}) starts a
tool from DIR in a scratch directory holding the given files."""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

BIN_DIR = None


def run(tool, *args, files=None):
    """(exit status, stdout, stderr) of `tool args` run where `files`
    (name -> bytes) lie."""
    with tempfile.TemporaryDirectory(prefix="tools-") as scratch:
        for name, data in (files or {}).items():
            with open(os.path.join(scratch, name), "wb") as f:
                f.write(data)
        p = subprocess.run([os.path.join(BIN_DIR, tool), *map(str, args)], cwd=scratch,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        return p.returncode, p.stdout, p.stderr


def main():
    global BIN_DIR
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    args, rest = parser.parse_known_args()
    BIN_DIR = os.path.abspath(args.bin_dir)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)
