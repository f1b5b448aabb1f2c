#!/usr/bin/env bash
# Learner search on the whole EDICT: for each row of a table of basic
# vocabulary, whether the first line of zelk-find's default output is one of
# the headwords a learner expects. Prints the share of rows that pass, for
# each kind of query and in all, the share with one of them in the first
# three lines, then every failing row.
#
#   bench/learner_eval.sh [BUILD_DIR] [TABLE.tsv]
#
# BUILD_DIR (default build) must hold zelk-find and zelk-mkindex; the
# dictionary (ZELK_EDICT, default Debian's EDICT) is copied into a temporary
# folder and indexed there, so nothing beside the dictionary is touched.
# TABLE (default bench/learner_vocab.tsv) has lines
#   QUERY <tab> HEADWORD[|HEADWORD...] <tab> KIND
# KIND is en, kana or romaji; lines starting with # are comments. A row
# passes when the first line printed by
#   zelk-find -d DICT --tsv -n 3 QUERY
# has one of the HEADWORDs as its headword.
#
# Each query is one process, four at a time, each bounded by a timeout
# (ZELK_EVAL_TIMEOUT seconds, default 10); the whole run stops starting new
# queries after ZELK_EVAL_BUDGET seconds (default 600) and counts the rows
# it did not run as not run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
table=${2:-$root/bench/learner_vocab.tsv}
edict=${ZELK_EDICT:-/usr/share/edict/edict}
for need in "$build/zelk-find" "$build/zelk-mkindex"; do
  [ -x "$need" ] || { echo "learner_eval: $need is missing; build first" >&2; exit 1; }
done
[ -r "$table" ] || { echo "learner_eval: cannot read $table" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$edict" "$work/edict"
if ! "$build/zelk-mkindex" "$work/edict" >"$work/mkindex.log" 2>&1; then
  cat "$work/mkindex.log" >&2
  exit 1
fi

python3 - "$build/zelk-find" "$work/edict" "$table" \
  "${ZELK_EVAL_TIMEOUT:-10}" "${ZELK_EVAL_BUDGET:-600}" <<'PY'
import collections, concurrent.futures, signal, subprocess, sys, time
signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quiet when piped into head
find, edict, table, timeout, budget = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4]), float(sys.argv[5])
rows = []
for n, line in enumerate(open(table, encoding="utf-8"), 1):
    line = line.rstrip("\n")
    if not line or line.startswith("#"):
        continue
    fields = line.split("\t")
    if len(fields) != 3 or fields[2] not in ("en", "kana", "romaji"):
        sys.exit(f"learner_eval: {table}:{n}: expected QUERY<tab>HEADWORDS<tab>en|kana|romaji")
    rows.append((fields[0], fields[1].split("|"), fields[2]))

start = time.monotonic()
def first_line(query):
    """The first three lines zelk-find prints for QUERY as (headword, reading)
    pairs, or a note in parentheses when nothing was printed."""
    if time.monotonic() - start > budget:
        return None
    try:
        run = subprocess.run([find, "-d", edict, "--tsv", "-n", "3", "--", query],
                             capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return [("(timed out)", "")]
    lines = [l for l in run.stdout.decode("utf-8", "replace").split("\n") if l][:3]
    if not lines:
        return [("(nothing, status %d)" % run.returncode, "")]
    return [(f[0], f[1] if len(f) > 1 else "") for f in (l.split("\t") for l in lines)]

with concurrent.futures.ThreadPoolExecutor(4) as pool:
    got = list(pool.map(first_line, [r[0] for r in rows]))
elapsed = time.monotonic() - start

passed, three, total, notrun, failures = collections.Counter(), collections.Counter(), collections.Counter(), 0, []
for (query, expected, kind), result in zip(rows, got):
    if result is None:
        notrun += 1
        continue
    total[kind] += 1
    total["all"] += 1
    if any(head in expected for head, _ in result):
        three[kind] += 1
        three["all"] += 1
    if result[0][0] in expected:
        passed[kind] += 1
        passed["all"] += 1
    else:
        failures.append((kind, query, "|".join(expected), result[0]))

print(f"learner vocabulary, first line is an expected headword ({elapsed:.1f} s):")
for kind in ("en", "kana", "romaji", "all"):
    if total[kind]:
        print(f"  {kind:7} {passed[kind]:4}/{total[kind]:<4} {100.0 * passed[kind] / total[kind]:5.1f}%"
              f"   first three {100.0 * three[kind] / total[kind]:5.1f}%")
if notrun:
    print(f"  not run (time budget spent): {notrun}")
print(f"failing rows ({len(failures)}): kind, query, expected, got")
for kind, query, expected, (head, reading) in failures:
    shown = f"{head} [{reading}]" if reading else head
    print(f"  {kind}\t{query}\t{expected}\t{shown}")
PY
