#!/usr/bin/env python3
"""Time from starting a command to the first line it writes to its stdout, and to its end.

    bench/first_line.py [-n RUNS] -- COMMAND [ARG ...]

The command's output is read and thrown away. Prints the minimum, median and maximum of
each figure over the runs, in milliseconds.
"""
import statistics
import subprocess
import sys
import time


def main(argv):
    runs = 5
    if argv[:1] == ["-n"]:
        runs = int(argv[1])
        argv = argv[2:]
    if argv[:1] == ["--"]:
        argv = argv[1:]
    if not argv:
        sys.exit(__doc__)
    first, total = [], []
    for _ in range(runs):
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = proc.stdout.readline()
        first.append((time.perf_counter() - start) * 1000)
        if not line:
            print("no output", file=sys.stderr)
        while proc.stdout.read(1 << 20):
            pass
        proc.wait()
        total.append((time.perf_counter() - start) * 1000)
    for name, values in (("first line ms", first), ("whole run ms", total)):
        print(f"{name:14} min {min(values):9.1f}  median {statistics.median(values):9.1f}"
              f"  max {max(values):9.1f}")


if __name__ == "__main__":
    main(sys.argv[1:])
