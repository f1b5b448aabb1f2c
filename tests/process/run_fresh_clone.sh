#!/usr/bin/env bash
# scripts/run on a fresh clone of the committed sources opens the whole
# EDICT without a question, headless, with the README's command; its trace
# shows the line of 猫 (ねこ) among the matches for "cat". A second run
# reuses the copy and the index. The clone reuses this build's programs
# through ZELK_BUILD_DIR, so the test takes seconds, not a build.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
: "${ZELK_BINARY_DIR:?}" "${ZELK_SOURCE_DIR:?}"
edict=${ZELK_EDICT:-/usr/share/edict/edict}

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

# neko_shown TRACE: the line of 猫 in this EDICT is among the matches for
# "cat" in the trace: its glosses as the viewer shows them, and where they
# start: after "cat", the headword of one glyph and the reading of two, each
# in its brackets.
neko_shown() {
/usr/bin/python3 - "$1" "$edict" <<'PY'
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
}
neko_shown "$work/trace1"

# Again: nothing to redo, the index file is the same file.
before=$(stat -c '%i %Y' "$work/zelk/data/edict.zkx")
run "$work/trace2"
[ "$(stat -c '%i %Y' "$work/zelk/data/edict.zkx")" = "$before" ] || fail "the second run rebuilt the index"
# A dictionary newer than its index gets a new one.
touch -d '+1 minute' "$work/zelk/data/edict" 2>/dev/null || true
run "$work/trace3"
[ "$(stat -c '%i' "$work/zelk/data/edict.zkx")" != "${before%% *}" ] || fail "a newer dictionary kept the old index"

# From another folder, with a relative dictionary, snapshot folder and
# trace: all of them are of that folder, and nothing is written into the
# checkout but data/.
mkdir "$work/elsewhere"
printf '%s\n' "猫 [ねこ] /cat/" | iconv -f UTF-8 -t EUC-JP >"$work/elsewhere/words.txt"
(cd "$work/elsewhere" && printf 'cat\rq' | ZELK_BUILD_DIR="$ZELK_BINARY_DIR" ZELK_SCREEN=headless \
  ZELK_SNAPSHOT_DIR=shots ZELK_TRACE=trace timeout 600 ../zelk/scripts/run words.txt \
  >"$work/out" 2>"$work/err") || fail "scripts/run from another folder: $(tail -3 "$work/err")"
[ -s "$work/elsewhere/shots/last.png" ] || fail "no snapshots in the folder it was started in"
grep -qx "getch 13" "$work/elsewhere/trace" || fail "no trace in the folder it was started in"
cmp -s "$work/elsewhere/words.txt" "$work/zelk/data/words.txt" || fail "words.txt was not copied into data/"
[ ! -e "$work/zelk/shots" ] && [ ! -e "$work/zelk/trace" ] || fail "scripts/run wrote into the checkout"
grep -qF "Commandline request to use files data/words.txt" "$work/out" || fail "the viewer did not open data/words.txt"

# After the quick start, from the checkout, the programs with no dictionary
# named open the whole EDICT: through murv.rc there, data/mirdo and its index
# files, links to data/edict and its own.
for f in "$work/zelk/data/edict" "$work/zelk/data/edict".zk?; do
  link=$work/zelk/data/mirdo${f#"$work/zelk/data/edict"}
  [ "$(readlink "$link")" = "$(basename "$f")" ] || fail "$link is no link to $(basename "$f")"
done
(cd "$work/zelk" && printf 'cat\rq' | env -u MURVRC ZELK_SCREEN=headless ZELK_TRACE="$work/trace4" \
  "$ZELK_BINARY_DIR/zelk" >"$work/out" 2>"$work/err") || fail "build/zelk: status $?: $(tail -3 "$work/out")"
! grep -q "(y/n)\|Cannot" "$work/out" || fail "build/zelk: $(grep '(y/n)\|Cannot' "$work/out")"
neko_shown "$work/trace4"
(cd "$work/zelk" && env -u MURVRC "$ZELK_BINARY_DIR/zelk-find" cat >"$work/out" 2>"$work/err") ||
  fail "build/zelk-find cat: $(cat "$work/err")"
grep -q "^猫 \[ねこ\] /" "$work/out" || fail "build/zelk-find cat does not show 猫"
# A murv.rc of the user's own there is left alone by a later run.
printf 'kanjipath %s\n' "$work/elsewhere" >"$work/zelk/murv.rc"
(cd "$work/zelk" && printf 'q' | ZELK_BUILD_DIR="$ZELK_BINARY_DIR" ZELK_SCREEN=headless \
  timeout 600 scripts/run >/dev/null 2>&1) || true
[ "$(cat "$work/zelk/murv.rc")" = "kanjipath $work/elsewhere" ] || fail "scripts/run wrote over the user's murv.rc"
# Without a dictionary to be found it says how to name one.
(cd "$work/elsewhere" && env -u MURVRC "$ZELK_BINARY_DIR/zelk-find" cat >"$work/out" 2>"$work/err") &&
  fail "zelk-find with no dictionary succeeded"
grep -q -- "-d FILE" "$work/err" || fail "zelk-find with no dictionary: $(cat "$work/err")"
echo "scripts/run on a fresh clone: all checks passed"
