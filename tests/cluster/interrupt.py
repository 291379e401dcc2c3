#!/usr/bin/env python3
"""Runs a command, signals it once it has started, and tells what was left.

    interrupt.py STARTED SIGNAL TARGET COMMAND...

The command runs in a session of its own with SIGINT at its default (as a
shell in a terminal has it). When the file STARTED exists, SIGNAL (INT or
TERM) goes to TARGET: "group", the command's whole process group, as a
terminal sends Ctrl-C, or "process", the command alone, as kill does. This
script is the child subreaper of everything the command starts, so any
process that the command's processes did not wait for, running or a zombie,
becomes its child: those are named once the command has ended. Prints the
command's exit status; exits 0 only when nothing was left.
"""

import ctypes
import os
import signal
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def children():
    mine = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[1]) == os.getpid():
            mine.append((int(name), stat[stat.index("(") + 1:stat.rindex(")")], fields[0]))
    return mine


def main(argv):
    started, name, target, command = argv[1], argv[2], argv[3], argv[4:]
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    pid = os.fork()
    if pid == 0:
        os.setsid()
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        os.execvp(command[0], command)
    deadline = time.monotonic() + 120
    while not os.path.exists(started) and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(0.5)
    number = getattr(signal, "SIG" + name)
    if target == "group":
        os.killpg(pid, number)
    else:
        os.kill(pid, number)
    _, status = os.waitpid(pid, 0)
    print(f"status {os.waitstatus_to_exitcode(status)}")
    left = children()
    for child, program, state in left:
        print(f"left behind: {child} {program} ({state})")
        try:
            os.kill(child, signal.SIGKILL)
        except OSError:
            pass
    while True:
        try:
            os.waitpid(-1, 0)
        except ChildProcessError:
            break
    return 1 if left else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
