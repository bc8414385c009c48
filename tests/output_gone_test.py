#!/usr/bin/env python3
"""Output that fails at a pause ends the game, with no key pressed.

    output_gone_test.py <runner and its arguments...> <game>

Starts the game (under the runner: node for the WebAssembly build) with a
pseudo-terminal as its standard input, so that it pauses, and a file as its
standard output that may grow only by the title: the title is written, the
pause's prompt cannot be. Nobody can see the game any more, so it must end at
once with status 0, not wait for a key, and write nothing more.
"""
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

from game_texts import TITLE as TITLE_TEXT

TITLE = TITLE_TEXT.encode() + b"\n"


def room_for_the_title_only():
    resource.setrlimit(resource.RLIMIT_FSIZE, (len(TITLE), resource.RLIM_INFINITY))
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a write past it fails instead


def main():
    master, slave = os.openpty()
    with tempfile.TemporaryFile() as screen:
        game = subprocess.Popen(sys.argv[1:], stdin=slave, stdout=screen,
                                stderr=subprocess.DEVNULL,
                                preexec_fn=room_for_the_title_only)
        os.close(slave)
        try:
            status = game.wait(timeout=20)
        except subprocess.TimeoutExpired:
            game.kill()
            game.wait()
            print("the game waited at a pause that nobody could see")
            return 1
        finally:
            os.close(master)
        screen.seek(0)
        written = screen.read()
    if status != 0:
        print(f"exit status {status}")
        return 1
    if written != TITLE:
        print(f"written: {written!r}")
        return 1
    print("the game ended at the pause it could not show, with status 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
