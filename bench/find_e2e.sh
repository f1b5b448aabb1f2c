#!/usr/bin/env bash
# zelk-find --index-order (the viewer's walk) end to end on the whole EDICT,
# index already written, against
# "LC_ALL=C grep -a -i -F" of the same bytes over the same file, and against
# the floor: a program that only opens the two files and exits. Runs are
# interleaved; prints the medians, both ratios and the peak memory.
#
#   bench/find_e2e.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default build) must hold zelk-find, bench/zelk-find-floor (the
# floor, compiled and linked as zelk-find is) and tests/zelk-test-index.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-41}
edict=${ZELK_EDICT:-/usr/share/edict/edict}
for need in "$build/zelk-find" "$build/bench/zelk-find-floor" "$build/tests/zelk-test-index"; do
  [ -x "$need" ] || { echo "find_e2e: $need is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$edict" "$work/edict"
"$build/tests/zelk-test-index" "$work/edict" "$work/edict.zkx" 2>/dev/null
cp "$build/bench/zelk-find-floor" "$work/floor"

python3 - "$build/zelk-find" "$work" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
find, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
edict = os.path.join(work, "edict")
keys = ["cat", "water", "eat", "日本", "の", "zqxwv"]
null = open(os.devnull, "wb")
# Output into a file: grep stops at the first match when it writes to /dev/null.
sink = os.path.join(work, "out")
def timed(argv):
    with open(sink, "wb") as out:
        t = time.perf_counter_ns()
        subprocess.run(argv, stdout=out, stderr=null)
    return (time.perf_counter_ns() - t) / 1e6
cmds = {}
for k in keys:
    euc = k.encode("euc-jp")
    cmds[k] = {
        "find": [find, "-d", edict, "--color=never", "--index-order", k],
        "grep": [b"grep", b"-a", b"-i", b"-F", b"--", euc, edict.encode()],
        "floor": [os.path.join(work, "floor"), edict, edict + ".zkx"],
    }
env = dict(os.environ, LC_ALL="C")
os.environ["LC_ALL"] = "C"
times = {k: {w: [] for w in cmds[k]} for k in keys}
for r in range(runs):
    for k in keys:
        for w, argv in cmds[k].items():
            times[k][w].append(timed(argv))
print(f"{'key':8} {'lines':>6} {'zelk-find':>10} {'grep':>8} {'floor':>8} {'grep/find':>10} {'find/floor':>11} {'peak KB':>8}")
for k in keys:
    m = {w: statistics.median(v) for w, v in times[k].items()}
    lines = subprocess.run(cmds[k]["find"], capture_output=True).stdout.count(b"\n")
    peak = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmds[k]["find"],
                          stdout=null, stderr=subprocess.PIPE).stderr.decode().strip().splitlines()[-1]
    print(f"{k:8} {lines:>6} {m['find']:>8.2f}ms {m['grep']:>6.2f}ms {m['floor']:>6.2f}ms "
          f"{m['grep']/m['find']:>9.1f}x {m['find']/m['floor']:>10.2f}x {peak:>8}")
PY
