#!/usr/bin/env python3
"""Runs a command with its standard input, output and error on one pseudo-terminal,
answers a prompt once when it appears, and prints everything the terminal showed; exits
with the command's status. Every wait is bounded.

usage: pty_run.py [--expect TEXT --answer TEXT] -- COMMAND [ARG...]
"""
import os
import pty
import select
import signal
import sys
import time

LIMIT_S = 60


def main():
    args = sys.argv[1:]
    expect = answer = None
    while args and args[0] != "--":
        if args[0] == "--expect":
            expect = args[1].encode()
        elif args[0] == "--answer":
            answer = args[1].encode()
        args = args[2:]
    command = args[1:]
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    shown = b""
    answered = False
    deadline = time.monotonic() + LIMIT_S
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if not ready:
            continue
        try:
            data = os.read(fd, 4096)
        except OSError:  # the other side closed: the command ended
            break
        if not data:
            break
        shown += data
        if expect is not None and not answered and expect in shown:
            os.write(fd, answer + b"\n")
            answered = True
    else:
        os.kill(pid, signal.SIGKILL)
    _, status = os.waitpid(pid, 0)
    sys.stdout.buffer.write(shown)
    sys.exit(os.waitstatus_to_exitcode(status) if hasattr(os, "waitstatus_to_exitcode") else status >> 8)


if __name__ == "__main__":
    main()
