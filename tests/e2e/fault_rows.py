"""Fault rows every program's fault table shares, built for its own files.

- Read errors: a read of the input that fails (a preloaded shim makes it fail
  at a given offset, or the input is a link to /proc/self/mem, whose first
  bytes cannot be read) is refused with the system's reason, wherever it
  strikes among the bytes the answer needs; past them it changes nothing.
- A pipe whose writer stays open after the input is answered at once.
- An output that is the input under another name (a symbolic or a hard link,
  either way round) is refused before it is opened, the file left as it was.
- Descriptors 0, 1 or 2 closed at start: the real cause of a refusal is
  reported, and no file the program opens takes the place of stderr.
- Memory that runs out at any moment: for every k over a short run, the k-th
  allocation fails (a preloaded shim); the run answers, or refuses with one
  line and an empty output file, never crashes or leaves the stale output.
  One more row proves that k went past the run's last allocation.
- Memory that stays exhausted, as under a tight limit: for every k of the
  short run, every allocation from the k-th on fails, and the run refuses
  with one line and an empty output file; from one past its last allocation
  on, it answers.
"""

from resource import RLIMIT_STACK

from e2e import DIRECTORY, MISSING, HardLink, HeldPipe, Link, ok, ok_or_refuse, refuse

EIO = "cannot read the file: Input/output error"
# Every program runs with 64 KiB of stack: no large buffer lives there.
SMALL_STACK = {RLIMIT_STACK: 64 << 10}
# More allocations than any program makes on a small input (a few dozen).
ALLOCATIONS = 80


def shared_rows(input_name: str, output_name: str, data: bytes, answer: bytes,
                allocations: int) -> list:
    """`data` is a small valid input that the program answers with `answer`
    in `allocations` allocations; the answer needs every byte of it (its last
    byte ends the last token)."""
    same = f"names the same file as {input_name}"
    rows = [
        refuse("input reads fail at once", data, EIO, fail_reads_after=0),
        refuse("input reads fail part-way", data, EIO, fail_reads_after=len(data) // 2),
        refuse("input reads fail at the last byte needed", data, EIO,
               fail_reads_after=len(data) - 1),
        ok("input reads fail past the bytes needed", data, answer, fail_reads_after=len(data)),
        refuse("input is /proc/self/mem", Link("/proc/self/mem"), EIO),

        ok("pipe held open after the input", HeldPipe(data), answer, timeout=20),

        refuse("stdin closed, input missing", MISSING, "cannot open: No such file or directory",
               closed=(0,), stale=None),
        refuse("stdout closed, output a directory", data, "cannot create: Is a directory",
               file=output_name, output=DIRECTORY, closed=(1,)),
        refuse("stderr closed, input missing", MISSING, closed=(2,), stale=None),
        refuse("stderr closed, output a directory", data, file=output_name, output=DIRECTORY,
               closed=(2,), after={input_name: data}),
        ok("all three closed", data, answer, closed=(0, 1, 2), after={input_name: data}),
    ]
    rows += [ok_or_refuse(f"allocation {k} fails", data, answer, fail_allocation=k)
             for k in range(1, ALLOCATIONS + 1)]
    rows.append(ok(f"at most {ALLOCATIONS} allocations", data, answer,
                   most_allocations=ALLOCATIONS))
    rows += [refuse(f"allocations from {k} on fail", data, fail_allocations_from=k)
             for k in range(1, allocations + 1)]
    rows.append(ok(f"allocations from {allocations + 1} on fail", data, answer,
                   fail_allocations_from=allocations + 1))
    for how, link in (("a symbolic link to", Link), ("a hard link to", HardLink)):
        rows.append(refuse(f"output {how} the input", data, same, file=output_name,
                           output=link(input_name), after={input_name: data}))
        rows.append(refuse(f"input {how} the output", link(output_name), same, file=output_name,
                           output=data, after={output_name: data}))
    return rows
