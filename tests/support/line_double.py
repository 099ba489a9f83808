"""What the test doubles of the controllers share: a raw serial line, the
faults asked for by name, and the loop of a double on one serial line.
Imported by the doubles beside it (Python puts a script's own folder first
on its path)."""
import os
import select
import sys
import termios
import tty


def open_raw_line(path, speed=termios.B115200):
    """The line at `path` (a pseudo-terminal end), raw; at `speed` unless None."""
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    if speed is not None:
        attrs = termios.tcgetattr(fd)
        attrs[4] = attrs[5] = speed
        termios.tcsetattr(fd, termios.TCSANOW, attrs)
    return fd


class FaultCounts:
    """Faults asked for by name ("fault NAME N"), each for the next N times
    it is taken; the double keeps them in self.faults."""

    def take(self, name):
        left = self.faults.get(name, 0)
        if left > 0:
            self.faults[name] = left - 1
            return True
        return False


def serve_line(double, errors=(KeyError, IndexError, ValueError)):
    """Prints "ready", then feeds what the line brings into double.buffer
    (double.handle() takes the frames) and answers each command line of
    standard input with double.command(); ends with standard input."""
    print('ready', flush=True)
    while True:
        ready, _, _ = select.select([double.fd, sys.stdin], [], [])
        if double.fd in ready:
            double.buffer += os.read(double.fd, 4096)
            double.handle()
        if sys.stdin in ready:
            line = sys.stdin.readline()
            if not line:
                return
            try:
                print(double.command(line), flush=True)
            except errors as e:
                print('error %s' % e, flush=True)
