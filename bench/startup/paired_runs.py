#!/usr/bin/env python3
"""Runs two programs in pairs, back to back, and writes each one's wall time and peak resident
memory (from wait4) per pair. A load that comes and goes on the machine then touches both sides
of a pair alike, which one long block of runs per program (as hyperfine does it) cannot promise.
The order inside a pair alternates, so that neither always runs second.

    paired_runs.py RUNS OUT.tsv NAME=PROGRAM NAME=PROGRAM
"""

import os
import subprocess
import sys
import time


def run_once(program):
    started = time.perf_counter()
    process = subprocess.Popen([program], stdin=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - started
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise SystemExit(f"{program} ended with {process.returncode}")
    return elapsed * 1000, usage.ru_maxrss  # ms, KiB


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    runs, out = int(sys.argv[1]), sys.argv[2]
    (first, first_program), (second, second_program) = (a.split("=", 1) for a in sys.argv[3:])
    with open(out, "w") as table:
        table.write(f"pair\t{first}_ms\t{second}_ms\t{first}_kib\t{second}_kib\n")
        for pair in range(1, runs + 1):
            if pair % 2:
                a, b = run_once(first_program), run_once(second_program)
            else:
                b, a = run_once(second_program), run_once(first_program)
            table.write(f"{pair}\t{a[0]:.2f}\t{b[0]:.2f}\t{a[1]}\t{b[1]}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
