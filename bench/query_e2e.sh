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
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-31}
edict=${ZELK_EDICT:-/usr/share/edict/edict}
for need in "$build/zelk-find" "$build/zelk-mkindex" "$build/bench/zelk-find-floor"; do
  [ -x "$need" ] || { echo "query_e2e: $need is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$edict" "$work/edict"
"$build/zelk-mkindex" "$work/edict" --slots 2000000 >/dev/null
cp "$build/bench/zelk-find-floor" "$work/floor"

python3 - "$build" "$work" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
build, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
find, mkindex = os.path.join(build, "zelk-find"), os.path.join(build, "zelk-mkindex")
edict = os.path.join(work, "edict")
keys = ["cat", "water", "go", "eat", "ねこ", "日本", "zqxwv"]
null = open(os.devnull, "wb")
sink = os.path.join(work, "out")
def timed(argv):
    with open(sink, "wb") as out:
        t = time.perf_counter_ns()
        subprocess.run(argv, stdout=out, stderr=null)
    return (time.perf_counter_ns() - t) / 1e6
floor = [os.path.join(work, "floor"), edict, edict + ".zkx", edict + ".zkq"]
cmds = {k: {"ranked": [find, "-d", edict, "--color=never", k],
            "index": [find, "-d", edict, "--color=never", "--index-order", k]} for k in keys}
times = {k: {w: [] for w in cmds[k]} for k in keys}
floor_times = []
for r in range(runs):
    for k in keys:
        floor_times.append(timed(floor))
        for w, argv in cmds[k].items():
            times[k][w].append(timed(argv))
fl = statistics.median(floor_times)
def peak(argv):
    err = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=null,
                         stderr=subprocess.PIPE).stderr.decode().strip().splitlines()
    return int(err[-1])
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
mk = [timed(pin + [mkindex, edict, "--slots", "2000000"]) for _ in range(max(5, runs // 3))]
size = os.path.getsize
print(f"zelk-mkindex, both files, {min(8, len(cpus))} processors: median {statistics.median(mk):.0f} ms, "
      f"peak {peak(pin + [mkindex, edict, '--slots', '2000000'])} KB")
print(f"sizes: dictionary {size(edict)}, .zkx {size(edict + '.zkx')}, .zkq {size(edict + '.zkq')} bytes")
PY
