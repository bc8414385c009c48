#!/usr/bin/env python3
"""Mutation testing of the game's C++: plants one small fault at a time and
lists the faults the tests let through.

    python3 mutation/mutate.py [--work DIR] [--files FILE...] [--sample K]
                               [--jobs N] [--list] [--explained FILE]

Each fault (a mutant) is one change to one line: a comparison or an
arithmetic, logical or assignment operator swapped for its neighbour, a
number moved by one, true and false swapped, a negation dropped, an `if` or
`while` condition negated, a statement deleted, ++ and -- swapped. Comments,
strings and preprocessor lines are left alone.

All the work happens in a copy of the checkout's files (DIR/source, DIR is
build-mutants/ unless named), never in the checkout itself, so an
interrupted run leaves the checkout as it was; the copy is refreshed from the
checkout at the start of every run, and its build (DIR/build) is kept, so a
second run rebuilds only what changed. For each mutant the tool compiles the
one changed file; if the compiler makes the very same object code, the
mutant cannot change anything and is counted as "same code" with no test
run. Otherwise it relinks and runs the tests in the ROUNDS below, each
stopping at its first failure: a failure or a hang kills the mutant, and
only a mutant that passes the fast tests meets the slow ones (the terminal
fault walks, the memory test, valgrind). One that passes them all is a
survivor, listed with its file, line and change.

Survivors already explained are listed in mutation/survivors.txt (beside
this script): each entry says why it changes nothing a player sees, or which
test it is waiting for. The run fails (status 1) when a survivor is not
there. --sample K tries only the mutants whose name hashes to 0 modulo K: the
same mutants on every run and every machine, whatever else changes in the
file, about one in K; the default, 1, tries them all.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
GAME_FILES = ["src/battle.cpp", "src/Gamev2.cpp", "src/console.cpp",
              "src/command-line.cpp", "src/console-posix.cpp"]
# The slow tests: the fault walks on a terminal (some 15 s on two cores), the
# million-turn memory test and the runs under valgrind (whole games, and a
# pause on a terminal). The fast ones (every transcript, the unit, manual,
# process and pipe-fault tests, the other terminal tests, the arguments) run
# for every mutant; the slow ones only for those that pass the fast ones.
SLOW = (r"^(Memory[.]|Faults/FaultsOnTheTerminal[.]|Faults/SignalsOnTheTerminal[.])|[.]valgrind$"
        r"|^TerminalGame[.]APauseUnderValgrind$")
# The tests in three rounds, each stopping at its first failure: the
# transcripts first, since they kill most mutants soonest and catch a game
# that loops within seconds; then the other fast tests; then the slow ones.
ROUNDS = [
    ("transcripts", ["-R", "^transcript[.]", "-E", "[.]valgrind$"]),
    ("fast", ["-E", "^transcript[.]|" + SLOW]),
    ("slow", ["-R", SLOW]),
]


# --- The mutants -------------------------------------------------------------

def masked(line):
    """The line with its comment cut off and the insides of its string and
    character literals blanked out, so that nothing in them is mutated; the
    columns stay where they were."""
    out = []
    quote = None
    i = 0
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                out.append("__")
                i += 2
                continue
            out.append(c if c == quote else "_")
            if c == quote:
                quote = None
        elif c in "\"'":
            quote = c
            out.append(c)
        elif line.startswith("//", i):
            break
        else:
            out.append(c)
        i += 1
    return "".join(out)[:len(line)]


# Binary operators (clang-format puts a space on each side of every binary
# operator and of no template bracket) and what each becomes.
BINARY = {
    "<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "==",
    "&&": "||", "||": "&&", "+": "-", "-": "+", "*": "/", "/": "*", "%": "/",
    "&": "|", "|": "&", ">>": "<<", "<<": ">>",
    "+=": "-=", "-=": "+=", "*=": "/=", "/=": "*=", "&=": "|=", "|=": "&=",
}
BINARY_AT = re.compile(r"(?<= )(<=|>=|==|!=|&&|\|\||<<|>>|[-+*/&|]=|[-+*/%<>&|])(?= )")
NUMBER = re.compile(r"(?<![\w.'])(0x[0-9a-fA-F]+|\d+)([uUlL]*)(?![\w.])")
BOOLEAN = re.compile(r"\b(true|false)\b")
NEGATION = re.compile(r"!(?=[\w(])")
STEP = re.compile(r"(\+\+|--)")
CONDITION = re.compile(r"\b(if|while) \(")
# A statement that only does something (no declaration), alone on its line.
DOES = re.compile(r"^\s*(?:[\w.\[\]>-]+ (?:=|[-+*/|&]=) .*|[\w.:]+\(.*\)|(?:\+\+|--)[\w.]+|"
                  r"[\w.]+(?:\+\+|--)|break|continue|if \(.*\) [^{]*)$")


def closing(text, start):
    """Index of the parenthesis that closes the one at `start`, or -1."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return -1


def line_mutants(line, previous=";"):
    """(description, mutated line) for every mutant of one line; `previous`
    is the code of the line before, which tells whether this one starts a
    statement."""
    code = masked(line)
    if code.lstrip().startswith("#") or not code.strip():
        return []
    found = []

    def swap(start, end, new, what):
        found.append((what, line[:start] + new + line[end:]))

    for m in BINARY_AT.finditer(code):
        swap(m.start(), m.end(), BINARY[m.group(1)], "%s -> %s" % (m.group(1), BINARY[m.group(1)]))
    for m in NUMBER.finditer(code):
        text, suffix = m.group(1), m.group(2)
        value = int(text, 16) if text.startswith("0x") else int(text)
        for new in (value + 1, value - 1):
            if new < 0:
                continue
            shown = ("0x%x" % new) if text.startswith("0x") else str(new)
            swap(m.start(1), m.end(1), shown, "%s%s -> %s%s" % (text, suffix, shown, suffix))
    for m in BOOLEAN.finditer(code):
        new = "false" if m.group(1) == "true" else "true"
        swap(m.start(), m.end(), new, "%s -> %s" % (m.group(1), new))
    for m in NEGATION.finditer(code):
        swap(m.start(), m.end(), "", "! dropped")
    for m in STEP.finditer(code):
        new = "--" if m.group(1) == "++" else "++"
        swap(m.start(), m.end(), new, "%s -> %s" % (m.group(1), new))
    for m in CONDITION.finditer(code):
        open_at = m.end() - 1
        close_at = closing(code, open_at)
        if close_at > 0:
            inside = line[open_at + 1:close_at]
            swap(open_at, close_at + 1, "(!(%s))" % inside, "%s condition negated" % m.group(1))
    statement = code.rstrip()
    if (statement.endswith(";") and DOES.match(statement[:-1])
            and previous.rstrip()[-1:] in ("", ";", "{", "}", ":")
            and statement.count("(") == statement.count(")")):
        indent = line[:len(line) - len(line.lstrip())]
        found.append(("statement deleted", indent + ";\n"))
    return found


class Mutant:
    def __init__(self, path, number, occurrence, original, mutated, what):
        self.path = path
        self.number = number  # line number, from 1
        self.occurrence = occurrence  # which line of the same text, from 1
        self.original = original
        self.mutated = mutated
        self.what = what

    def key(self):
        """What names the mutant whatever else changes in the file: its file,
        the line's text and which line of that text it is, the change."""
        return "\t".join((self.path, str(self.occurrence), self.original.strip(),
                          self.mutated.strip()))

    def chosen(self, sample):
        digest = hashlib.sha256(self.key().encode()).digest()
        return int.from_bytes(digest[:8], "big") % sample == 0

    def __str__(self):
        return "%s:%d: %s\n    - %s\n    + %s" % (self.path, self.number, self.what,
                                               self.original.strip(), self.mutated.strip())


def mutants_of(root, path):
    with open(os.path.join(root, path)) as source:
        lines = source.readlines()
    seen = {}
    result = []
    previous = ";"
    for index, line in enumerate(lines):
        seen[line.strip()] = seen.get(line.strip(), 0) + 1
        unique = set()
        mutants = line_mutants(line, previous)
        if masked(line).strip():
            previous = masked(line)
        for what, mutated in mutants:
            if mutated == line or mutated in unique:
                continue
            unique.add(mutated)
            result.append(Mutant(path, index + 1, seen[line.strip()], line, mutated, what))
    return lines, result


def explained_keys(path):
    keys = set()
    if os.path.exists(path):
        with open(path) as listing:
            for line in listing:
                if line.strip() and not line.startswith("#"):
                    keys.add(line.rstrip("\n"))
    return keys


# --- The copy, its build and the tests ----------------------------------------

def run(command, cwd=None, quiet=True, timeout=None):
    """Runs a command in a process group of its own; kills the whole group
    on a timeout. Returns the status, or None for a timeout."""
    out = subprocess.DEVNULL if quiet else None
    process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                               stderr=out, start_new_session=True)
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        kill_group(process)
        return None
    except BaseException:
        kill_group(process)
        raise


def kill_group(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:  # ended meanwhile, and all of its group
        pass
    process.wait()


def refresh_copy(source):
    """Copies the checkout's files (as they are, committed or not) into the
    copy, rewriting only the files that differ so that the build stays
    incremental."""
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z"], check=True,
                            capture_output=True).stdout.decode().split("\0")
    for name in filter(None, listed):
        origin = os.path.join(ROOT, name)
        if not os.path.isfile(origin):
            continue
        target = os.path.join(source, name)
        with open(origin, "rb") as handle:
            data = handle.read()
        if os.path.exists(target):
            with open(target, "rb") as handle:
                if handle.read() == data:
                    continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as handle:
            handle.write(data)
        shutil.copymode(origin, target)


def write(path, lines):
    """Writes a source file of the copy, keeping its time stamp: the tool
    compiles a mutant's file itself, and the build, seeing no newer source,
    neither compiles it again nor configures again (the tests' configure reads
    the game's texts from the source, and must read the unchanged ones)."""
    times = os.stat(path)
    with open(path, "w") as handle:
        handle.writelines(lines)
    os.utime(path, ns=(times.st_atime_ns, times.st_mtime_ns))


class Build:
    def __init__(self, work, jobs):
        self.source = os.path.join(work, "source")
        self.build = os.path.join(work, "build")
        self.jobs = jobs
        self.marker = os.path.join(work, "mutating")
        self.timeouts = {False: None, True: None}

    def prepare(self):
        os.makedirs(self.source, exist_ok=True)
        refresh_copy(self.source)
        # A run killed outright (no chance to put things back) may have left a
        # mutant's object behind, newer than its source: compiled again.
        if os.path.exists(self.marker):
            with open(self.marker) as handle:
                os.utime(os.path.join(self.source, handle.read().strip()))
            os.remove(self.marker)
        generator = ["-G", "Ninja"] if shutil.which("ninja") and not os.path.exists(
            os.path.join(self.build, "Makefile")) else []
        status = run(["cmake", "-S", self.source, "-B", self.build] + generator +
                     ["-DBUILD_TESTING=ON", "-DCMAKE_BUILD_TYPE=Release",
                      "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"], quiet=False)
        if status != 0 or not self.relink(quiet=False):
            sys.exit("mutate: the unchanged game does not build")
        with open(os.path.join(self.build, "compile_commands.json")) as handle:
            self.commands = json.load(handle)

    def relink(self, quiet=True):
        return run(["cmake", "--build", self.build, "-j", str(self.jobs)], quiet=quiet) == 0

    def compile_commands(self, path):
        wanted = os.path.realpath(os.path.join(self.source, path))
        return [entry for entry in self.commands
                if os.path.realpath(os.path.join(entry["directory"], entry["file"])) == wanted]

    def tests(self, selection, timeout=None):
        return run(["ctest", "--test-dir", self.build, "-j", str(self.jobs), "--stop-on-failure",
                    "--timeout", "120"] + selection, timeout=timeout)


def object_path(entry):
    words = entry["command"].split() if "command" in entry else entry["arguments"]
    output = words[words.index("-o") + 1]
    return os.path.join(entry["directory"], output)


def compile_file(entry):
    if "arguments" in entry:
        command = entry["arguments"]
    else:
        command = ["sh", "-c", entry["command"]]
    return run(command, cwd=entry["directory"]) == 0


def read_bytes(path):
    with open(path, "rb") as handle:
        return handle.read()


# --- The run -------------------------------------------------------------------

def interrupted(number, frame):
    raise KeyboardInterrupt


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--work", default=os.path.join(ROOT, "build-mutants"),
                        help="folder for the copy and its build (build-mutants/)")
    parser.add_argument("--files", nargs="+", default=GAME_FILES,
                        help="the files to mutate, from the top of the checkout")
    parser.add_argument("--sample", type=int, default=1,
                        help="try about one mutant in K, the same ones every time")
    parser.add_argument("--jobs", type=int, default=2, help="ctest's and the build's -j")
    parser.add_argument("--list", action="store_true", help="list the mutants, run nothing")
    parser.add_argument("--explained", default=os.path.join(HERE, "survivors.txt"),
                        help="the survivors already explained (mutation/survivors.txt)")
    options = parser.parse_args()
    # Stopped by CI's time limit, or by kill: put the copy back as on Ctrl-C.
    signal.signal(signal.SIGTERM, interrupted)

    mutants = []
    originals = {}
    for path in options.files:
        originals[path], found = mutants_of(ROOT, path)
        mutants += [m for m in found if m.chosen(options.sample)]
    if options.list:
        for mutant in mutants:
            print(mutant)
        print("%d mutants" % len(mutants))
        return 0

    started = time.monotonic()
    build = Build(os.path.abspath(options.work), options.jobs)
    build.prepare()
    print("the unchanged game built in %.0f s" % (time.monotonic() - started))
    # A hang is a kill: each round of a mutant's tests gets five times what
    # the unchanged game's took, and 15 s at least.
    timeouts = []
    for name, selection in ROUNDS:
        before = time.monotonic()
        if build.tests(selection) != 0:
            sys.exit("mutate: the %s tests fail on the unchanged game" % name)
        took = time.monotonic() - before
        timeouts.append(max(15.0, 5 * took))
        print("the unchanged game passes the %s tests in %.1f s" % (name, took))
    print("%d mutants in %s (one in %d)" % (len(mutants), ", ".join(options.files),
                                           options.sample), flush=True)

    baselines = {}
    for path in options.files:
        entries = build.compile_commands(path)
        if not entries:
            sys.exit("mutate: %s is not compiled in this build" % path)
        baselines[path] = [(entry, read_bytes(object_path(entry))) for entry in entries]

    def restore(path):
        write(os.path.join(build.source, path), originals[path])
        for entry, data in baselines[path]:
            with open(object_path(entry), "wb") as handle:
                handle.write(data)

    explained = explained_keys(options.explained)
    tally = {"killed": 0, "killed by a hang": 0, "same code": 0, "not built": 0, "survived": 0}
    survivors = []
    stale = []  # listed as survivors, but no longer surviving
    try:
        for count, mutant in enumerate(mutants, 1):
            mutant_started = time.monotonic()
            lines = list(originals[mutant.path])
            lines[mutant.number - 1] = mutant.mutated
            with open(build.marker, "w") as handle:
                handle.write(mutant.path)
            write(os.path.join(build.source, mutant.path), lines)
            try:
                entries = baselines[mutant.path]
                if not all(compile_file(entry) for entry, _ in entries):
                    verdict = "not built"
                elif all(read_bytes(object_path(entry)) == data for entry, data in entries):
                    verdict = "same code"
                elif not build.relink():
                    verdict = "not built"
                else:
                    for (_, selection), timeout in zip(ROUNDS, timeouts):
                        status = build.tests(selection, timeout)
                        if status != 0:
                            break
                    verdict = ("survived" if status == 0 else
                               "killed by a hang" if status is None else "killed")
            finally:
                restore(mutant.path)
                os.remove(build.marker)
            tally[verdict] += 1
            print("[%d/%d] %-16s %4.1f s  %s:%d: %s" % (
                count, len(mutants), verdict, time.monotonic() - mutant_started, mutant.path,
                mutant.number, mutant.what), flush=True)
            if verdict == "survived":
                survivors.append(mutant)
            elif mutant.key() in explained:
                stale.append((mutant, verdict))
    except KeyboardInterrupt:
        print("\ninterrupted: the checkout is untouched; the copy is refreshed next time")
        return 130
    finally:
        build.relink()

    unexplained = [m for m in survivors if m.key() not in explained]
    print("\n%d mutants in %.0f s: %s" % (
        len(mutants), time.monotonic() - started,
        ", ".join("%d %s" % (n, name) for name, n in tally.items())))
    if survivors:
        print("\nsurvivors (%d; %d already explained in %s):" % (
            len(survivors), len(survivors) - len(unexplained),
            os.path.relpath(options.explained, ROOT)))
        for mutant in survivors:
            print(("  " if mutant.key() in explained else "* ") + str(mutant))
    if stale:
        print("\nlisted in %s but no longer surviving (remove their lines):"
              % os.path.relpath(options.explained, ROOT))
        for mutant, verdict in stale:
            print("  %s: %s" % (verdict, mutant))
    if unexplained:
        print("\n%d survivors (marked *) are not explained: kill each with a test, or add it"
              " to %s with the reason it changes nothing a player sees. Their entries:"
              % (len(unexplained), os.path.relpath(options.explained, ROOT)))
        for mutant in unexplained:
            print(mutant.key())
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
