#!/usr/bin/env bash
# scripts/run on a fresh clone of the committed sources opens the whole
# EDICT without a question, headless, with the README's command; its trace
# shows the line of 猫 (ねこ) among the matches for "cat". A second run
# reuses the copy and the index. The clone reuses this build's programs
# through ZELK_BUILD_DIR, so the test takes seconds, not a build.
set -euo pipefail
: "${ZELK_BINARY_DIR:?}" "${ZELK_SOURCE_DIR:?}"
edict=${ZELK_EDICT:-/usr/share/edict/edict}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

git clone -q "$ZELK_SOURCE_DIR" "$work/zelk"
git -C "$work/zelk" checkout -q "$(git -C "$ZELK_SOURCE_DIR" rev-parse HEAD)"
[ ! -e "$work/zelk/data" ] || fail "the clone already holds data/"

run() {  # run TRACE: the README's headless command in the clone
  (cd "$work/zelk" && printf 'cat\rq' | ZELK_BUILD_DIR="$ZELK_BINARY_DIR" ZELK_SCREEN=headless \
    ZELK_TRACE="$1" timeout 600 scripts/run >"$work/out" 2>"$work/err") ||
    fail "scripts/run ended with status $?: $(tail -5 "$work/err")"
  ! grep -q "(y/n)" "$work/out" || fail "scripts/run asked: $(grep '(y/n)' "$work/out")"
  grep -qx "outtextxy 40 465 Enter Search String: " "$1" || fail "no search prompt in the trace"
}

run "$work/trace1"
cmp -s "$edict" "$work/zelk/data/edict" || fail "data/edict is not a copy of $edict"
[ -s "$work/zelk/data/edict.zkx" ] || fail "no data/edict.zkx"
grep -qF "Commandline request to use files data/edict and data/edict.zkx" "$work/out" ||
  fail "the viewer did not open data/edict"

# The line of 猫 in this EDICT: its glosses as the viewer shows them, and
# where they start: after "cat", the headword of one glyph and the reading
# of two, each in its brackets.
python3 - "$work/trace1" "$edict" <<'PY'
import sys
trace_file, edict = sys.argv[1], sys.argv[2]
head = "猫 [ねこ] /".encode("euc_jp")
line = next(l for l in open(edict, "rb").read().split(b"\n") if l.startswith(head))
glosses = line[len(head):].rstrip(b"/").decode("ascii").replace("/", ", ")
rows = {}
for l in open(trace_file, encoding="latin-1").read().split("\n"):
    p = l.split(" ", 3)
    if p[0] == "getch" and p[1] == "13":
        rows = {}  # the results come after Enter
    if p[0] == "outtextxy" and 20 <= int(p[2]) < 459:
        rows.setdefault(int(p[2]), []).append((int(p[1]), p[3] if len(p) > 3 else ""))
ys = sorted(rows)
for i, y in enumerate(ys):
    first = rows[y]
    if "".join(t for _, t in first[:3]) != "cat" or len(first) < 5:
        continue
    # "cat" from x 10, then 【猫】 and a space at x 83, （ねこ） and a
    # space at x 149: the glosses begin at x 157.
    if [x for x, _ in first[3:6]] != [83, 149, 157]:
        continue
    text = "".join(t for _, t in first[5:])
    for y2 in ys[i + 1:]:
        if "".join(t for _, t in rows[y2][:3]) == "cat":
            break
        text += "".join(t for _, t in rows[y2])
    if text == glosses:
        print("run_fresh_clone: the line of neko on row %d" % y)
        sys.exit(0)
print("run_fresh_clone: no match shows the line of neko: " + glosses, file=sys.stderr)
sys.exit(1)
PY

# Again: nothing to redo, the index file is the same file.
before=$(stat -c '%i %Y' "$work/zelk/data/edict.zkx")
run "$work/trace2"
[ "$(stat -c '%i %Y' "$work/zelk/data/edict.zkx")" = "$before" ] || fail "the second run rebuilt the index"
# A dictionary newer than its index gets a new one.
touch -d '+1 minute' "$work/zelk/data/edict" 2>/dev/null || true
run "$work/trace3"
[ "$(stat -c '%i' "$work/zelk/data/edict.zkx")" != "${before%% *}" ] || fail "a newer dictionary kept the old index"
echo "scripts/run on a fresh clone: all checks passed"
