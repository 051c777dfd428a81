"""pyramid_gen and army_gen: reproducible bytes, pinned outputs, and the
properties each shape is named after."""

import unittest

from tooltest import main, run

PYRAMID_SHAPES = ["random", "nested", "chain", "touching", "maxcoord"]
LAYOUTS = ["pairs", "line", "crlf", "mixed"]

PINNED = [
    # (tool, arguments, exact output)
    ("pyramid_gen", "--shape random --n 4 --max 100 --seed 1",
     b"4\n8 30\n79 86\n39 40\n56 90\n"),
    ("pyramid_gen", "--shape nested --n 4 --max 100 --seed 2",
     b"4\n34 42\n44 54\n37 39\n38 42\n"),
    ("pyramid_gen", "--shape chain --n 4 --max 30 --seed 3",
     b"4\n4 12\n8 18\n13 24\n21 30\n"),
    ("pyramid_gen", "--shape touching --n 5 --max 50 --seed 4",
     b"5\n5 6\n5 5\n5 5\n5 5\n3 5\n"),
    ("pyramid_gen", "--shape maxcoord --n 3 --seed 5",
     b"3\n2147482211 2147483019\n2147482420 2147483228\n2147482803 2147482829\n"),
    ("pyramid_gen", "--shape random --n 3 --max 9 --seed 6 --layout mixed",
     b"3 7 \t 7\n\n2 \t 3\t3\n6\t"),
    ("army_gen", "--shape random --length 12 --letters 3 --seed 1", b"acbaacbcbbca\n"),
    ("army_gen", "--shape repeat --length 5 --letters 26 --seed 2 --eol crlf", b"sssss\r\n"),
    ("army_gen", "--shape periodic --length 10 --period 4 --letters 3 --seed 3 --eol none",
     b"cccccccccc"),
    ("army_gen", "--shape fibonacci --length 13", b"abaababaabaab\n"),
]


def gen(tool, *args):
    status, out, err = run(tool, *args)
    assert status == 0 and err == b"", (args, status, err)
    return out


def intervals(data):
    t = [int(x) for x in data.split()]
    assert t[0] * 2 + 1 == len(t)
    return [(t[1 + 2 * i], t[2 + 2 * i]) for i in range(t[0])]


class Reproducible(unittest.TestCase):
    def test_pinned(self):
        for tool, args, expected in PINNED:
            with self.subTest(f"{tool} {args}"):
                self.assertEqual(gen(tool, *args.split()), expected)

    def test_same_arguments_same_bytes(self):
        for shape in PYRAMID_SHAPES:
            for seed in (1, 2, 12345678901234):
                with self.subTest(shape=shape, seed=seed):
                    args = ("--shape", shape, "--n", 500, "--seed", seed, "--layout", "mixed")
                    self.assertEqual(gen("pyramid_gen", *args), gen("pyramid_gen", *args))
        for shape in ["random", "repeat", "periodic", "fibonacci"]:
            args = ("--shape", shape, "--length", 1000, "--letters", 5, "--seed", 9)
            self.assertEqual(gen("army_gen", *args), gen("army_gen", *args))

    def test_seeds_differ(self):
        for shape in PYRAMID_SHAPES:
            with self.subTest(shape):
                a = gen("pyramid_gen", "--shape", shape, "--n", 50, "--seed", 1)
                b = gen("pyramid_gen", "--shape", shape, "--n", 50, "--seed", 2)
                self.assertNotEqual(a, b)

    def test_layouts_hold_the_same_values(self):
        for shape in PYRAMID_SHAPES:
            with self.subTest(shape):
                outs = [gen("pyramid_gen", "--shape", shape, "--n", 40, "--seed", 3,
                            "--layout", layout) for layout in LAYOUTS]
                self.assertEqual(len({tuple(o.split()) for o in outs}), 1)
                self.assertEqual(len(set(outs)), len(LAYOUTS))
                self.assertIn(b"\r\n", outs[2])
                self.assertEqual(outs[1].count(b"\n"), 1)


class PyramidShapes(unittest.TestCase):
    def test_every_output_is_valid_and_in_range(self):
        # Every size with one layout, every layout with one size.
        runs = [(n, top, "pairs") for n, top in [(1, 0), (1, 5), (7, 15), (2000, 2**31 - 1)]]
        runs += [(300, 1000, layout) for layout in LAYOUTS]
        for shape in PYRAMID_SHAPES:
            for n, top, layout in runs:
                if shape == "chain" and n > 1 and top < 2 * n + 1:
                    continue
                with self.subTest(shape=shape, n=n, max=top, layout=layout):
                    data = gen("pyramid_gen", "--shape", shape, "--n", n, "--max", top,
                               "--seed", n + top, "--layout", layout)
                    status, out, _ = run("pyramid_validate", "--contract", "f", files={"f": data})
                    self.assertEqual(status, 0, out)
                    v = intervals(data)
                    self.assertEqual(len(v), n)
                    self.assertTrue(all(0 <= a <= b <= top for a, b in v))

    def test_chain_meets_only_the_last_member(self):
        for seed in range(1, 6):
            with self.subTest(seed=seed):
                v = intervals(gen("pyramid_gen", "--shape", "chain", "--n", 300,
                                  "--max", 5000, "--seed", seed))
                turns = v[::-1]  # the seed first, then intervals n-1, ..., 1
                for k in range(1, len(turns)):
                    a, b = turns[k]
                    meets = [j for j in range(k) if a <= turns[j][1] and b >= turns[j][0]]
                    self.assertEqual(meets, [k - 1], f"turn {k}")
                    # Never just touching the previous member's ends.
                    self.assertNotIn(a, (turns[k - 1][1],))
                    self.assertNotIn(b, (turns[k - 1][0],))

    def test_chain_needs_room(self):
        status, out, err = run("pyramid_gen", "--shape", "chain", "--n", 10, "--max", 20)
        self.assertEqual((status, out), (2, b""))
        self.assertIn(b"needs --max of at least 21", err)
        self.assertEqual(run("pyramid_gen", "--shape", "chain", "--n", 10, "--max", 21)[0], 0)

    def test_touching_starts_at_the_upper_end(self):
        for seed in range(1, 6):
            with self.subTest(seed=seed):
                v = intervals(gen("pyramid_gen", "--shape", "touching", "--n", 400,
                                  "--max", 10**6, "--seed", seed))
                lo, hi = v[-1]
                touches = 0
                for i in range(len(v) - 1, 0, -1):
                    a, b = v[i - 1]
                    if i == len(v) - 1:
                        self.assertEqual(a, hi, "interval n-1 starts at the seed's end")
                    touches += a == hi
                    if a <= hi and b >= lo:
                        lo, hi = min(lo, a), max(hi, b)
                self.assertGreater(touches, len(v) // 4)

    def test_maxcoord_reaches_the_top(self):
        for seed in range(1, 4):
            v = intervals(gen("pyramid_gen", "--shape", "maxcoord", "--n", 50, "--seed", seed))
            self.assertIn(2147483647, [b for _, b in v])
            self.assertGreater(sum(a > 2**31 - 10**5 for a, _ in v), 10)

    def test_bad_command_lines(self):
        for args in [("--shape", "zigzag"), ("--n", "0"), ("--n", "x"), ("--max", "-1"),
                     ("--max", "2147483648"), ("--layout", "tabs"), ("--bogus", "1"),
                     ("--n",), ("extra",)]:
            with self.subTest(args=args):
                status, out, err = run("pyramid_gen", *args)
                self.assertEqual((status, out), (2, b""))
                self.assertTrue(err.startswith(b"pyramid_gen: "), err)
        self.assertIn(b"usage: pyramid_gen", run("pyramid_gen", "--help")[1])


class ArmyShapes(unittest.TestCase):
    def test_lengths_letters_and_line_ends(self):
        for shape in ["random", "repeat", "periodic", "fibonacci"]:
            for length in (0, 1, 17, 500):
                for eol, end in [("lf", b"\n"), ("crlf", b"\r\n"), ("none", b"")]:
                    with self.subTest(shape=shape, length=length, eol=eol):
                        out = gen("army_gen", "--shape", shape, "--length", length,
                                  "--letters", 3, "--eol", eol, "--seed", length)
                        self.assertTrue(out.endswith(end))
                        line = out[:len(out) - len(end)]
                        self.assertEqual(len(line), length)
                        letters = b"ab" if shape == "fibonacci" else b"abc"
                        self.assertTrue(all(c in letters for c in line))

    def test_shapes(self):
        line = gen("army_gen", "--shape", "repeat", "--length", 50, "--letters", 26,
                   "--eol", "none")
        self.assertEqual(line, line[:1] * 50)
        line = gen("army_gen", "--shape", "periodic", "--length", 100, "--period", 7,
                   "--letters", 26, "--eol", "none", "--seed", 4)
        self.assertEqual(line, (line[:7] * 15)[:100])
        # The Fibonacci word: S(k) = S(k-1) S(k-2), from S(0) = a, S(1) = ab.
        a, b = b"a", b"ab"
        while len(b) < 1000:
            a, b = b, b + a
        self.assertEqual(gen("army_gen", "--shape", "fibonacci", "--length", 1000,
                             "--eol", "none"), b[:1000])
        line = gen("army_gen", "--shape", "random", "--length", 2000, "--letters", 26,
                   "--eol", "none")
        self.assertEqual(len(set(line)), 26)

    def test_bad_command_lines(self):
        for args in [("--shape", "square"), ("--letters", "27"), ("--letters", "0"),
                     ("--eol", "cr"), ("--length", "-1"), ("--period", "0")]:
            with self.subTest(args=args):
                status, out, err = run("army_gen", *args)
                self.assertEqual((status, out), (2, b""))
                self.assertTrue(err.startswith(b"army_gen: "), err)
        self.assertIn(b"usage: army_gen", run("army_gen", "--help")[1])


if __name__ == "__main__":
    main()
