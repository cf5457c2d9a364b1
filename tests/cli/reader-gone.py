"""Runs a command whose writes to a FIFO find its reader gone.

usage: reader-gone.py FIFO COMMAND [ARGS...]

Makes FIFO and fills it while holding it open for reading, so that the
command can open it and its first write waits; once the command holds the
FIFO open, the only reader closes.  The write then fails with EPIPE however
fast either side runs.  The command runs with SIGPIPE ignored, so the failure
reaches it as an error; its exit status is this script's.
"""
import os
import signal
import subprocess
import sys
import time


def holds(pid, target):
    """Whether process pid has the file `target` (a stat result) open."""
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        return False
    for fd in fds:
        try:
            st = os.stat(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if (st.st_dev, st.st_ino) == (target.st_dev, target.st_ino):
            return True
    return False


def main():
    fifo, command = sys.argv[1], sys.argv[2:]
    os.mkfifo(fifo)
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    writer = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
    try:
        while True:
            os.write(writer, b"\0" * 4096)
    except BlockingIOError:
        pass
    target = os.stat(fifo)
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)
    child = subprocess.Popen(command, restore_signals=False)
    while child.poll() is None and not holds(child.pid, target):
        time.sleep(0.01)
    os.close(reader)
    status = child.wait()
    os.close(writer)
    sys.exit(status if status >= 0 else 128 - status)


main()
