#!/usr/bin/env python3
"""Runs programs in rounds, one after another, and writes each one's wall time, peak resident
memory and processor time (user and system, from wait4) per round. A load that comes and goes on the machine then touches every side
of a round alike, which one long block of runs per program (as hyperfine does it) cannot promise.
The order inside a round rotates, so that none always runs first or last.

    paired_runs.py RUNS OUT.tsv NAME=COMMAND NAME=COMMAND [NAME=COMMAND ...]

COMMAND is split into words as a shell splits them (no shell runs it).
"""

import os
import shlex
import subprocess
import sys
import time


def run_once(command):
    started = time.perf_counter()
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - started
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise SystemExit(f"{shlex.join(command)} ended with {process.returncode}")
    return elapsed * 1000, usage.ru_maxrss, (usage.ru_utime + usage.ru_stime) * 1000  # ms, KiB, ms


def main():
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    runs, out = int(sys.argv[1]), sys.argv[2]
    names, commands = zip(*(a.split("=", 1) for a in sys.argv[3:]))
    commands = [shlex.split(c) for c in commands]
    count = len(names)
    with open(out, "w") as table:
        header = ["pair"] + [f"{n}_ms" for n in names] + [f"{n}_kib" for n in names]
        header += [f"{n}_cpu_ms" for n in names]
        table.write("\t".join(header) + "\n")
        for round_number in range(1, runs + 1):
            results = [None] * count
            for step in range(count):
                i = (round_number - 1 + step) % count
                results[i] = run_once(commands[i])
            row = [str(round_number)] + [f"{ms:.2f}" for ms, _, _ in results]
            row += [str(kib) for _, kib, _ in results]
            row += [f"{cpu:.2f}" for _, _, cpu in results]
            table.write("\t".join(row) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
