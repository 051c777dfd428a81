"""The command line of the Python tools, as tools/cli.h is the compiled
ones': every refusal is one line "TOOL: message (try --help)" on stderr with
exit status 2; an option is never taken from an abbreviation; a name no
option has is "unknown option --NAME" (before any other complaint, a missing
argument say), and a word no argument takes is "unexpected argument 'WORD'"."""

import argparse
import sys


class _Refused(Exception):
    pass


class Parser(argparse.ArgumentParser):
    def __init__(self, prog, **kwargs):
        super().__init__(prog=prog, allow_abbrev=False, **kwargs)
        self._collecting = False

    def error(self, message):
        if self._collecting:
            raise _Refused(message)
        print(f"{self.prog}: {message} (try --help)", file=sys.stderr)
        sys.exit(2)

    def _unknown_option(self, words):
        for word in words:
            if word == "--":
                return None
            name = word.split("=", 1)[0]
            if (word.startswith("-") and word != "-"
                    and not self._negative_number_matcher.match(word)
                    and name not in self._option_string_actions):
                return name
        return None

    def parse_args(self, args=None, namespace=None):
        words = sys.argv[1:] if args is None else list(args)
        self._collecting = True
        try:
            known, extra = self.parse_known_args(words, namespace)
        except _Refused as refusal:
            self._collecting = False
            unknown = self._unknown_option(words)
            self.error(f"unknown option {unknown}" if unknown else str(refusal))
        self._collecting = False
        if extra:
            unknown = self._unknown_option(extra)
            self.error(f"unknown option {unknown}" if unknown else
                       f"unexpected argument '{extra[0]}'")
        return known
