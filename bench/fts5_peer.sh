#!/usr/bin/env bash
# zelk-find's ranked search end to end on the whole EDICT, index written by
# zelk-mkindex, against two others in the same interleaved runs:
#   - the floor: a program that only opens the dictionary and its learner
#     index and exits (goal: zelk-find within 2.5 times it);
#   - a peer: Debian's sqlite3 answering "SELECT ... WHERE t MATCH key
#     LIMIT 50" from an FTS5 table of the same EDICT lines (as UTF-8, the
#     default tokenizer; goal: zelk-find faster for every key).
# Prints the medians, both ratios, and the minor page faults of one run;
# then the same of zelk-find -n 50, bounded as the peer is.
#
#   bench/fts5_peer.sh [BUILD_DIR] [RUNS]
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
build=${1:-$root/build}
runs=${2:-31}
bench_need fts5_peer "$build/zelk-find" "$build/zelk-mkindex" "$build/bench/zelk-find-floor"
command -v sqlite3 >/dev/null || { echo "fts5_peer: sqlite3 is missing (package sqlite3)" >&2; exit 1; }

bench_work
touch -d '-1 hour' "$work/edict"
"$build/zelk-mkindex" "$work/edict" --slots 2000000 >/dev/null
cp "$build/bench/zelk-find-floor" "$work/floor"
iconv -f EUC-JP -t UTF-8 -c "$work/edict" >"$work/edict.utf8"

/usr/bin/python3 - "$build/zelk-find" "$work" "$runs" <<'PY'
import os, sqlite3, statistics, subprocess, sys
from interleaved import interleaved
find, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
edict = os.path.join(work, "edict")
db = os.path.join(work, "edict.fts5")
con = sqlite3.connect(db)
con.execute("CREATE VIRTUAL TABLE t USING fts5(line)")
with open(os.path.join(work, "edict.utf8"), encoding="utf-8") as f:
    con.executemany("INSERT INTO t(line) VALUES (?)", ((l.rstrip("\n"),) for l in f))
con.commit()
con.close()
keys = ["cat", "water", "go", "ねこ", "日本"]
sink = os.path.join(work, "out")
cmds = {}
for k in keys:
    phrase = '"' + k.replace('"', '""') + '"'
    cmds[k] = {
        "find": [find, "-d", edict, "--color=never", k],
        "find50": [find, "-d", edict, "--color=never", "-n", "50", k],
        "fts5": ["sqlite3", db, f"SELECT line FROM t WHERE t MATCH '{phrase}' LIMIT 50"],
        "floor": [os.path.join(work, "floor"), edict, edict + ".zkq"],
    }
os.environ["LC_ALL"] = "C.UTF-8"
times = interleaved(cmds, runs, sink)

def faults(argv):
    err = subprocess.run(["/usr/bin/time", "-f", "%R"] + argv, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE).stderr.decode().strip().splitlines()
    return int(err[-1])

print(f"{'key':6} {'zelk-find':>10} {'fts5':>8} {'floor':>8} {'find/floor':>11} {'find/fts5':>10} "
      f"{'faults find/fts5/floor':>24}")
for k in keys:
    m = {w: statistics.median(v) for w, v in times[k].items()}
    fl = "/".join(str(faults(cmds[k][w])) for w in ("find", "fts5", "floor"))
    print(f"{k:6} {m['find']:>8.2f}ms {m['fts5']:>6.2f}ms {m['floor']:>6.2f}ms "
          f"{m['find']/m['floor']:>10.2f}x {m['find']/m['fts5']:>9.2f}x {fl:>24}")
# zelk-find prints every line it finds; the peer stops at 50. The same
# bound on both sides:
print(f"\n{'key':6} {'find -n 50':>10} {'/floor':>8} {'/fts5':>8} {'faults':>7}")
for k in keys:
    m = {w: statistics.median(v) for w, v in times[k].items()}
    print(f"{k:6} {m['find50']:>8.2f}ms {m['find50']/m['floor']:>7.2f}x {m['find50']/m['fts5']:>7.2f}x "
          f"{faults(cmds[k]['find50']):>7}")
PY
