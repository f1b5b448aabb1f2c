"""Programs timed as processes, their runs interleaved, and their peak memory.

The runs go round every command in turn, once a round, so that whatever the
machine does meanwhile (another load, a cooler or hotter processor) falls on
every command alike; the figures are the medians of the rounds.
"""
import os
import subprocess
import time

_null = open(os.devnull, "wb")


def timed(argv, sink):
    """Milliseconds of one run of argv, its output into the file sink (not
    /dev/null, where grep stops at the first match), its errors dropped."""
    with open(sink, "wb") as out:
        t = time.perf_counter_ns()
        subprocess.run(argv, stdout=out, stderr=_null)
    return (time.perf_counter_ns() - t) / 1e6


def interleaved(cmds, runs, sink):
    """cmds: {key: {what: argv}}; each argv timed runs times, a round going
    over every key and, for each, every command in order. Returns
    {key: {what: [ms, ...]}}."""
    times = {k: {w: [] for w in cmds[k]} for k in cmds}
    for _ in range(runs):
        for k, by_what in cmds.items():
            for w, argv in by_what.items():
                times[k][w].append(timed(argv, sink))
    return times


def peak_kb(argv):
    """The peak resident memory of one run of argv, in KB (GNU time's %M)."""
    err = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=_null,
                         stderr=subprocess.PIPE).stderr.decode().strip().splitlines()
    return int(err[-1])
