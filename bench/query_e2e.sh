#!/usr/bin/env bash
# The query engine end to end on the whole EDICT, as processes, runs
# interleaved, medians: default zelk-find (the ranks) and zelk-find
# --index-order (the viewer's walk) for a few keys, against the floor, a
# process that only opens the dictionary and both index files; their peak
# memory; zelk-mkindex writing both index files on 8 processors (when the
# machine has them) and the files' sizes.
#
#   bench/query_e2e.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default build) must hold zelk-find, zelk-mkindex and
# bench/zelk-find-floor (the floor, compiled and linked as zelk-find is).
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
build=${1:-$root/build}
runs=${2:-31}
bench_need query_e2e "$build/zelk-find" "$build/zelk-mkindex" "$build/bench/zelk-find-floor"

bench_work
"$build/zelk-mkindex" "$work/edict" --slots 2000000 >/dev/null
cp "$build/bench/zelk-find-floor" "$work/floor"

python3 - "$build" "$work" "$runs" <<'PY'
import os, statistics, subprocess, sys
from interleaved import interleaved, peak_kb as peak, timed
build, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
find, mkindex = os.path.join(build, "zelk-find"), os.path.join(build, "zelk-mkindex")
edict = os.path.join(work, "edict")
keys = ["cat", "water", "go", "eat", "ねこ", "日本", "zqxwv"]
sink = os.path.join(work, "out")
floor = [os.path.join(work, "floor"), edict, edict + ".zkx", edict + ".zkq"]
# The floor before each key's two commands, its runs taken together.
cmds = {k: {"floor": floor,
            "ranked": [find, "-d", edict, "--color=never", k],
            "index": [find, "-d", edict, "--color=never", "--index-order", k]} for k in keys}
times = interleaved(cmds, runs, sink)
fl = statistics.median([t for k in keys for t in times[k].pop("floor")])
for k in keys:
    del cmds[k]["floor"]
print(f"floor (opens the dictionary and both indexes): {fl:.2f} ms")
print(f"{'key':8} {'lines':>6} {'ranked':>9} {'/floor':>7} {'peak KB':>8}   {'lines':>6} {'--index-order':>13} {'/floor':>7} {'peak KB':>8}")
for k in keys:
    m = {w: statistics.median(v) for w, v in times[k].items()}
    lines = {w: subprocess.run(a, capture_output=True).stdout.count(b"\n") for w, a in cmds[k].items()}
    print(f"{k:8} {lines['ranked']:>6} {m['ranked']:>7.2f}ms {m['ranked']/fl:>6.2f}x {peak(cmds[k]['ranked']):>8}   "
          f"{lines['index']:>6} {m['index']:>11.2f}ms {m['index']/fl:>6.2f}x {peak(cmds[k]['index']):>8}")

# zelk-mkindex: both files, on 8 processors when there are that many.
cpus = sorted(os.sched_getaffinity(0))
pin = ["taskset", "-c", ",".join(map(str, cpus[:8]))] if len(cpus) >= 8 else []
mk = [timed(pin + [mkindex, edict, "--slots", "2000000"], sink) for _ in range(max(5, runs // 3))]
size = os.path.getsize
print(f"zelk-mkindex, both files, {min(8, len(cpus))} processors: median {statistics.median(mk):.0f} ms, "
      f"peak {peak(pin + [mkindex, edict, '--slots', '2000000'])} KB")
print(f"sizes: dictionary {size(edict)}, .zkx {size(edict + '.zkx')}, .zkq {size(edict + '.zkq')} bytes")
PY
