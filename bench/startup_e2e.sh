#!/usr/bin/env bash
# The viewer's first page on the whole EDICT, as processes: "KEY\rq" on the
# headless screen, from the start of the process to its end, for each key,
# against the floor (bench/startup_floor.cpp: a process that maps both files,
# binary-searches the index once and prints the first line). Runs are
# interleaved round by round; prints medians, the ratio to the floor and
# the peak memory, on the cores given (default: 4 cores, then 1 core).
#
#   bench/startup_e2e.sh BUILD_DIR [OTHER_BUILD_DIR] [RUNS]
#
# BUILD_DIR (and OTHER_BUILD_DIR, an older build to compare with) must hold
# zelk and tests/zelk-test-index; BUILD_DIR/data its fonts (the tests'
# prepare_data step makes them). Two cases: the index as the viewer found
# it at its last start ("trusted": the viewer has started once on it
# before, a second or more after it was written), the first start after a
# rebuild (the index written anew before every run, by a copy, so with no
# record of what was written), and the first start right after
# zelk-mkindex ("mkindex": both indexes and their record written anew by
# BUILD_DIR/zelk-mkindex before every round, untimed).
#
# Environment: ZELK_EDICT (default /usr/share/edict/edict), ZELK_CPUS (a
# space-separated list of core sets for taskset, default "0-3 0").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: startup_e2e.sh BUILD_DIR [OTHER_BUILD_DIR] [RUNS]}" && pwd)
other=${2:-}
[ -n "$other" ] && other=$(cd "$other" && pwd)
runs=${3:-31}
edict=${ZELK_EDICT:-/usr/share/edict/edict}
cpus=${ZELK_CPUS:-0-3 0}
for need in "$build/zelk" "$build/tests/zelk-test-index" "$build/data/k16jis1.fnt" \
            ${other:+"$other/zelk"}; do
  [ -e "$need" ] || { echo "startup_e2e: $need is missing; build (and run prepare_data) first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -O2 -std=c++20 -static-libstdc++ -static-libgcc -o "$work/startup-floor" "$root/bench/startup_floor.cpp"
cp "$build/data/k16jis1.fnt" "$build/data/k16jis2.fnt" "$work/"
printf 'kanjipath %s\n' "$work" >"$work/murv.rc"
# One folder per program, each with its own copy of the files.
progs=(new)
[ -n "$other" ] && progs+=(old)
for p in "${progs[@]}" floor; do
  mkdir "$work/$p"
  cp "$edict" "$work/$p/edict"
done
"$build/tests/zelk-test-index" "$work/new/edict" "$work/index" 2>/dev/null
for p in "${progs[@]}" floor; do cp "$work/index" "$work/$p/edict.zkx"; done

python3 - "$work" "$build/zelk" "${other:+$other/zelk}" "$runs" "$cpus" "$build/zelk-mkindex" <<'PY'
import os, shutil, statistics, subprocess, sys, time
work, new, old, runs, cpus, mkindex = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5].split(), sys.argv[6]
keys = ["cat", "water", "eat", "日本", "の", "zqxwv"]
viewers = {"new": new}
if old:
    viewers["old"] = old
env = dict(os.environ, MURVRC=work, ZELK_SCREEN="headless")
for v in ("ZELK_TRACE", "ZELK_SNAPSHOT_DIR"):
    env.pop(v, None)
null = open(os.devnull, "wb")
for k in keys:
    with open(os.path.join(work, "keys-" + k.encode().hex()), "wb") as f:
        f.write(k.encode("euc-jp") + b"\rq")

def argv_of(prog, k):
    if prog == "floor":
        d = os.path.join(work, "floor")
        return [os.path.join(work, "startup-floor"), d + "/edict", d + "/edict.zkx", k.encode("euc-jp")]
    return [viewers[prog], os.path.join(work, prog, "edict")]

def run(prog, k):
    with open(os.path.join(work, "keys-" + k.encode().hex()), "rb") as keys_in:
        t = time.perf_counter_ns()
        r = subprocess.run(argv_of(prog, k), stdin=keys_in, stdout=null, stderr=null, env=env)
        ms = (time.perf_counter_ns() - t) / 1e6
    if prog != "floor" and r.returncode != 0:
        sys.exit(f"{prog} {k}: status {r.returncode}")
    return ms

def fresh_index(prog):
    # A rebuild: a new file with the same bytes, new inode and times.
    target = os.path.join(work, prog, "edict.zkx")
    shutil.copyfile(os.path.join(work, "index"), target + ".new")
    os.rename(target + ".new", target)

def peak_kb(prog, k):
    with open(os.path.join(work, "keys-" + k.encode().hex()), "rb") as keys_in:
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv_of(prog, k), stdin=keys_in,
                           stdout=null, stderr=subprocess.PIPE, env=env)
    return int(r.stderr.decode().strip().splitlines()[-1])

progs = ["floor"] + list(viewers)
def made_by_mkindex(prog):
    subprocess.run([mkindex, os.path.join(work, prog, "edict")], stdout=null, stderr=null, check=True)

for case in ("trusted", "rebuilt", "mkindex"):
    if case == "trusted":
        # The usual start: the index is older than a second, and the viewer
        # has started on it once.
        time.sleep(1.1)
        for p in viewers:
            run(p, "cat")
    for cpu in cpus:
        lo, _, hi = cpu.partition("-")
        os.sched_setaffinity(0, set(range(int(lo), int(hi or lo) + 1)))
        times = {k: {p: [] for p in progs} for k in keys}
        for _ in range(runs):
            if case == "mkindex":
                for p in viewers:
                    made_by_mkindex(p)
            for k in keys:
                for p in progs:
                    if case == "rebuilt" and p != "floor":
                        fresh_index(p)
                    times[k][p].append(run(p, k))
        print(f"\n{case} index, cores {cpu}, medians of {runs} interleaved runs (ms; x = times the floor)")
        head = f"{'key':8} {'floor':>7}" + "".join(f" {p:>8} {'x':>6}" for p in viewers)
        print(head)
        for k in keys:
            m = {p: statistics.median(v) for p, v in times[k].items()}
            print(f"{k:8} {m['floor']:7.2f}" + "".join(f" {m[p]:8.2f} {m[p] / m['floor']:6.1f}" for p in viewers))
    if case == "rebuilt":
        fresh_index("new")
    print("peak memory (KB): " + ", ".join(f"{p} {peak_kb(p, 'cat')}" for p in progs))
PY
