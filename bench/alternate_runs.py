#!/usr/bin/env python3
"""Runs commands in turn, round after round, and prints each one's median wall time, its median
ratio to the first command (the ratio is taken within each round, so that a slow moment of the
machine weighs on both sides alike) and its peak resident memory. Standard output goes to
/dev/null (standard error too; a failure shows as its exit status).

Usage: alternate_runs.py RUNS [--bytes N] NAME JSON_ARGV [NAME JSON_ARGV]...
  --bytes N also prints each command's peak memory as a multiple of N bytes.
"""
import json
import os
import statistics
import subprocess
import sys
import time


def run_once(argv):
    """Wall seconds and peak resident bytes of one run; fails when the command fails."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{argv[0]} failed with exit status {child.returncode}")
    return seconds, usage.ru_maxrss * 1024


def main():
    args = sys.argv[1:]
    runs = int(args.pop(0))
    answer = None
    if args and args[0] == "--bytes":
        answer = int(args[1])
        args = args[2:]
    commands = [(args[i], json.loads(args[i + 1])) for i in range(0, len(args), 2)]
    for _, argv in commands:  # one warm-up each
        run_once(argv)
    times = {name: [] for name, _ in commands}
    peaks = {name: [] for name, _ in commands}
    ratios = {name: [] for name, _ in commands}
    for round_ in range(runs):
        # Alternate the order so that no command always runs right after the same other one.
        order = commands if round_ % 2 == 0 else list(reversed(commands))
        took = {}
        for name, argv in order:
            seconds, peak = run_once(argv)
            took[name] = seconds
            times[name].append(seconds)
            peaks[name].append(peak)
        base = took[commands[0][0]]
        for name, _ in commands:
            ratios[name].append(took[name] / base)
    for name, _ in commands:
        peak = max(peaks[name])
        line = (f"  {name:<24} {statistics.median(times[name]):8.3f} s  "
                f"{statistics.median(ratios[name]):5.2f}x  peak {peak / 2**20:7.1f} MiB")
        if answer:
            line += f" = {peak / answer:4.1f}x answer"
        print(line, flush=True)


if __name__ == "__main__":
    main()
