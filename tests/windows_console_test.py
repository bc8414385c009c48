#!/usr/bin/env python3
"""The Windows game on a console, as its players have it, under wine.

    windows_console_test.py <wine> <vortanox.exe> <script> <transcript>

Runs the game under wine on a pseudo-terminal of its own, so that its standard
input is a console and every pause is the command interpreter's PAUSE. Plays
the script's answers as a player types them, each once its prompt is on the
screen, and presses a key at each pause. Shows that:
  - the first pause waits: after the title the interpreter's prompt appears
    and nothing more for half a second;
  - a key ends each pause and is never taken as an answer (the key pressed is
    a digit, which would change the next answer were it read);
  - the game plays to its closing words and exits with status 0, and what it
    wrote, with the console's additions taken out (the interpreter's prompts,
    the echo of each answer, cursor controls, CR before LF), equals the
    transcript byte for byte.
Never touches the terminal it is run from.
"""
import difflib
import os
import pty
import re
import select
import subprocess
import sys
import time

import game_texts

FIRST_START = 120.0  # a fresh wine prefix can take long to make
STEP = 30.0  # for each later screen
QUIET = 0.5  # how long the first pause must hold the game back
PAUSE_KEY = b"2"

# The console may keep the prompt's closing blanks and dots apart.
PAUSE_PROMPT = re.compile(re.escape(game_texts.PAUSE_PROMPT.rstrip(" .")) + r"[ .]*")
ANSWER_PROMPT = re.compile(
    f"{re.escape(game_texts.ANSWER_PROMPT)}|{re.escape(game_texts.REPLAY_PROMPT)}")
# The console moves the cursor over the blanks it writes, as a terminal
# would show them; other controls (the cursor shown and hidden, lines
# cleared) show nothing.
CURSOR_FORWARD = re.compile(rb"\x1b\[([0-9]*)C")
CONTROL = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1b[@-Z\\-_]|\r")


class Game:
    def __init__(self, wine, exe):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvp(wine, [wine, exe])
        self.raw = b""
        self.status = None

    def screen(self):
        """What the console wrote, as text: the blanks the cursor moved over
        as spaces, other controls and CRs removed."""
        spaced = CURSOR_FORWARD.sub(lambda m: b" " * int(m.group(1) or 1), self.raw)
        return CONTROL.sub(b"", spaced).decode("latin-1")

    def read(self, seconds):
        """Takes what arrives within `seconds`; False once the game has gone."""
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return True
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:  # EIO: no process holds the terminal any more
            chunk = b""
        self.raw += chunk
        return bool(chunk)

    def wait_for(self, pattern, start, seconds):
        """The first match of `pattern` at or after `start`, or None."""
        deadline = time.monotonic() + seconds
        while True:
            found = pattern.search(self.screen(), start)
            if found or time.monotonic() > deadline:
                return found
            if not self.read(0.05):
                return pattern.search(self.screen(), start)

    def type(self, keys):
        os.write(self.fd, keys)

    def finish(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.read(0.1):
            pass
        for _ in range(int(seconds * 10)):
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
                return
            time.sleep(0.1)


def fail(game, why):
    print(why)
    print("the console showed:")
    print(game.screen())
    sys.exit(1)


def main():
    wine, exe, script, transcript = sys.argv[1:5]
    answers = open(script, "rb").read().split()
    expected = open(transcript, "rb").read().decode("latin-1")
    # A fresh wine prefix is made by the first program that wine runs, which
    # then tells of it on the terminal; made here, off the terminal, the
    # prefix is ready and wine silent when the game starts.
    started = time.monotonic()
    subprocess.run([wine, "cmd", "/c", "exit"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=FIRST_START, check=False)
    print(f"wine ready in {time.monotonic() - started:.1f} s")
    started = time.monotonic()
    game = Game(wine, exe)

    # The first pause holds the game back until a key.
    either = re.compile(f"{PAUSE_PROMPT.pattern}|{ANSWER_PROMPT.pattern}")
    pause = game.wait_for(either, 0, FIRST_START)
    if not pause or not PAUSE_PROMPT.fullmatch(pause.group()):
        fail(game, "no pause prompt after the title")
    print(f"first pause after {time.monotonic() - started:.1f} s")
    waited = len(game.screen())
    end = time.monotonic() + QUIET
    while time.monotonic() < end:
        game.read(end - time.monotonic())
    if game.screen()[waited:].strip():
        fail(game, "the game went on without a key")

    # From there, each prompt in the order it appears: a key at a pause, the
    # next answer at a question.
    position = pause.start()
    pauses = 0
    while True:
        prompt = game.wait_for(either, position, STEP)
        if not prompt:
            break
        position = prompt.end()
        if PAUSE_PROMPT.fullmatch(prompt.group()):
            pauses += 1
            game.type(PAUSE_KEY)
        elif answers:
            game.type(answers.pop(0) + b"\r")
        else:
            fail(game, "a question with no answer left in the script")
    game.finish(STEP)
    print(f"{pauses} pauses, played in {time.monotonic() - started:.1f} s")

    if game.status != 0:
        fail(game, f"exit status {game.status} (expected 0)")
    played = PAUSE_PROMPT.sub("", game.screen())
    played = re.sub(f"({ANSWER_PROMPT.pattern})-?[0-9]+\n", r"\1", played)
    if played != expected:
        print("".join(difflib.unified_diff(
            expected.splitlines(True), played.splitlines(True),
            "transcript", "console")))
        fail(game, "the console's text differs from the transcript")


if __name__ == "__main__":
    main()
