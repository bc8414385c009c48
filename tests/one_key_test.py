#!/usr/bin/env python3
"""A pause takes one whole key and not a byte more, on a pseudo-terminal.

    one_key_test.py <runner and its arguments...> <game>

Starts the game (under the runner: node for the WebAssembly build) on a
pseudo-terminal of its own, once for each kind of key. At the title's pause it
types the key together with the answers to both menus, in one write, as a
quick player does: the pause must take the whole key, write nothing but its
line end, and leave both answers for the game. A key cut short (Esc alone)
must still end the pause. Ctrl-C then ends each game.
"""
import os
import pty
import select
import sys
import termios
import time

from game_texts import FIRST_MENU_LINE, PAUSE_PROMPT, READY_LINE

PAUSE = PAUSE_PROMPT.encode()
KEYS = [
    b"q",
    b"\xc3\xa9",  # a letter of two bytes, three, four
    b"\xe2\x82\xac",
    b"\xf0\x9f\x98\x80",
    b"\x1b[A",  # an arrow, Ctrl with an arrow, F1 as some terminals send it, Alt-x
    b"\x1b[1;5A",
    b"\x1bOP",
    b"\x1bx",
    b"\x1b",  # Esc alone: the pause waits a moment for more, then takes it
]


class Game:
    def __init__(self, command):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.execvp(command[0], command)
        self.screen = b""
        self.seen = 0

    def read_some(self, seconds):
        ready, _, _ = select.select([self.master], [], [], seconds)
        if not ready:
            return False
        try:
            chunk = os.read(self.master, 4096)
        except OSError:
            return False
        self.screen += chunk
        return bool(chunk)

    def wait_for(self, text, seconds=10):
        deadline = time.monotonic() + seconds
        while self.screen.find(text, self.seen) < 0:
            left = deadline - time.monotonic()
            if left <= 0 or not self.read_some(left):
                raise AssertionError(
                    f"{text!r} did not come; the screen ends {self.screen[-300:]!r}")
        at = self.screen.find(text, self.seen)
        self.seen = at + len(text)
        return at

    def wait_for_key_mode(self, seconds=10):
        deadline = time.monotonic() + seconds
        while termios.tcgetattr(self.master)[3] & termios.ICANON:
            if time.monotonic() > deadline:
                raise AssertionError("the pause never took the terminal for one key")
            time.sleep(0.005)

    def end(self):
        os.write(self.master, b"\x03")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            self.read_some(0.05)
            done, _ = os.waitpid(self.pid, os.WNOHANG)
            if done:
                break
        else:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
        os.close(self.master)


def main():
    command = sys.argv[1:]
    for key in KEYS:
        game = Game(command)
        try:
            game.wait_for(PAUSE)
            after_pause = game.seen
            game.wait_for_key_mode()
            # Esc alone is typed alone: with a byte after it, it is Alt and
            # that key.
            alone = key == b"\x1b"
            os.write(game.master, key if alone else key + b"1 1\n")
            next_screen = b"\r\n" + FIRST_MENU_LINE.encode() + b"\r\n"
            game.wait_for(next_screen)
            if alone:
                os.write(game.master, b"1 1\n")
            if game.screen[after_pause:after_pause + len(next_screen)] != next_screen:
                raise AssertionError(
                    f"more than a line end after the key {key!r}: "
                    f"{game.screen[after_pause:after_pause + 60]!r}")
            game.wait_for(READY_LINE.encode() + b"\r\n" + PAUSE)
        except AssertionError as fault:
            print(f"key {key!r}: {fault}")
            return 1
        finally:
            game.end()
        print(f"key {key!r}: taken whole, and the answers after it kept")
    return 0


if __name__ == "__main__":
    sys.exit(main())
