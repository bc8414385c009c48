#!/usr/bin/env python3
"""A terminal hung up in the middle of a key ends the game, under nohup.

    hang_up_test.py <game>

Starts the game as the controlling process of a pseudo-terminal of its own,
with SIGHUP ignored as nohup leaves it. At the first pause it types the first
three bytes of an arrow key ("ESC [ 1", a parameter byte, so more must come)
and, while the pause waits for the rest, hangs the terminal up (TIOCVHANGUP,
which needs the right to administer the system; without it the test says it
is skipped, with status 77, which ctest reports as a skip). Every read now finds the end of input: the game must end, with
status 0, rather than wait or spin.
"""
import fcntl
import os
import signal
import subprocess
import sys
import termios
import time

from game_texts import PAUSE_PROMPT

TIOCVHANGUP = 0x5437
SKIPPED = 77  # the test's SKIP_RETURN_CODE


def main():
    master, slave = os.openpty()

    def controlled_under_nohup():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        signal.signal(signal.SIGHUP, signal.SIG_IGN)

    game = subprocess.Popen([sys.argv[1]], stdin=slave, stdout=slave, stderr=slave,
                            preexec_fn=controlled_under_nohup)
    screen = b""
    deadline = time.monotonic() + 10
    while PAUSE_PROMPT.encode() not in screen and time.monotonic() < deadline:
        screen += os.read(master, 4096)
    while termios.tcgetattr(slave)[3] & termios.ICANON and time.monotonic() < deadline:
        time.sleep(0.005)  # until the pause has taken the terminal for one key
    if PAUSE_PROMPT.encode() not in screen or termios.tcgetattr(slave)[3] & termios.ICANON:
        game.kill()
        game.wait()
        print(f"the game never waited at a pause for one key; it wrote: {screen!r}")
        return 1
    os.write(master, b"\x1b[1")
    time.sleep(0.02)  # the pause has the three bytes, and waits up to 50 ms for more
    try:
        fcntl.ioctl(slave, TIOCVHANGUP)
    except PermissionError:
        game.kill()
        game.wait()
        print("no right to hang up a terminal here: skipped")
        return SKIPPED
    try:
        status = game.wait(timeout=10)
    except subprocess.TimeoutExpired:
        game.kill()
        game.wait()
        print("the game went on after its terminal hung up in the middle of a key")
        return 1
    if status != 0:
        print(f"exit status {status}")
        return 1
    print("the game ended with status 0 when its terminal hung up in the middle of a key")
    return 0


if __name__ == "__main__":
    sys.exit(main())
