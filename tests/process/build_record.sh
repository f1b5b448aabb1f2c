#!/usr/bin/env bash
# zelk-mkindex leaves a record that lets the next start take both indexes
# without the full check, and the record vouches for nothing once any of
# the three files changed: the same-size edit of the dictionary, of the
# viewer's index or of the query index with its times put back (touch -r),
# or a record copied from another dictionary's folder. Every front end then
# checks in full and refuses what no longer fits.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
headless_viewer_setup

cp "$data/mirdo" "$work/words"
"$bin/zelk-mkindex" "$work/words" >/dev/null
record="$work/.words.zkx.checked"
grep -q '^settled ' "$record" && grep -q '^query ' "$record" || fail "no builder's record: $(cat "$record" 2>&1)"
cp -p "$work/words" "$work/words.orig"; cp -p "$work/words.zkx" "$work/zkx.orig"; cp -p "$work/words.zkq" "$work/zkq.orig"

viewer_takes() {  # WHAT
  printf 'q' | timeout 20 "$bin/zelk" "$work/words" >"$work/viewer.out" 2>&1 || true
  grep -q "Create one\|no longer matches" "$work/viewer.out" && fail "$1: the viewer asked: $(cat "$work/viewer.out")"
  return 0
}
viewer_refuses() {  # WHAT
  printf 'n' | timeout 20 "$bin/zelk" "$work/words" >"$work/viewer.out" 2>&1 || true
  grep -q "no longer matches" "$work/viewer.out" || fail "$1: the viewer took it: $(cat "$work/viewer.out")"
}
find_refuses() {  # WHAT ARGS...
  local what=$1; shift
  capture "$bin/zelk-find" -d "$work/words" "$@" cat
  [ "$status" -eq 2 ] && grep -q "stale index of $work/words" "$work/err" ||
    fail "$what: zelk-find $* took it: status $status: $(head -c 300 "$work/out") $(cat "$work/err")"
}
serve_refuses() {  # WHAT
  capture timeout 20 "$bin/zelk-serve" --port 0 -d "$work/words"
  [ "$status" -eq 2 ] && grep -q "stale" "$work/err" || fail "$1: zelk-serve started: status $status $(cat "$work/err")"
}

viewer_takes "right after zelk-mkindex"
capture "$bin/zelk-find" -d "$work/words" -n 1 cat
expect 0 "zelk-find after zelk-mkindex"
[ -s "$work/out" ] || fail "zelk-find cat found nothing"

# edit FILE: a same-size change in place (python: the edit), then the times put back.
edit() {
  cp -p "$1" "$work/times"
  /usr/bin/python3 -c "$2" "$1"
  touch -r "$work/times" "$1"
}
restore() {
  for f in words:words.orig words.zkx:zkx.orig words.zkq:zkq.orig; do cat "$work/${f#*:}" >"$work/${f%%:*}"; done
  rm -f "$record"
  "$bin/zelk-mkindex" "$work/words" >/dev/null
}

# The dictionary: a gloss word away from the sampled runs loses its first
# letter to a space, so that the index names a start that is no word.
edit "$work/words" '
import re, sys
p = sys.argv[1]; b = bytearray(open(p, "rb").read()); n = len(b)
runs = [((n - 64) * k // 31, (n - 64) * k // 31 + 64) for k in range(32)]
for m in re.finditer(rb"/[a-z]{5,}/", bytes(b)):
    i = m.start() + 1
    if not any(a - 8 < i < e + 8 for a, e in runs): break
b[i] = 0x20; open(p, "r+b").write(b)'
viewer_refuses "the dictionary edited"
find_refuses "the dictionary edited"
find_refuses "the dictionary edited" --index-order
serve_refuses "the dictionary edited"

# The viewer's index: two entries swapped.
restore
edit "$work/words.zkx" '
import sys, struct
p = sys.argv[1]; b = bytearray(open(p, "rb").read())
b[40:44], b[44:48] = b[44:48], b[40:44]; open(p, "r+b").write(b)'
viewer_refuses "the index edited"
find_refuses "the index edited" --index-order

# The query index: a line's marks changed, which keeps it sound.
restore
edit "$work/words.zkq" '
import sys, struct
p = sys.argv[1]; b = bytearray(open(p, "rb").read())
lines_at = struct.unpack_from("<I", b, 12 * 4)[0]
at = (lines_at + 1) * 4; b[at] ^= 1; open(p, "r+b").write(b)'
find_refuses "the query index edited"
serve_refuses "the query index edited"
# The viewer's index edited again, beside the query index.
edit "$work/words.zkx" '
import sys
p = sys.argv[1]; b = bytearray(open(p, "rb").read())
b[40:44], b[44:48] = b[44:48], b[40:44]; open(p, "r+b").write(b)'

# A record copied from another folder, whose files hold the same bytes as
# these did, vouches for none of these, which were edited meanwhile.
mkdir "$work/other"
cp "$work/words.orig" "$work/other/words"
"$bin/zelk-mkindex" "$work/other/words" >/dev/null
cp "$work/other/.words.zkx.checked" "$record"
viewer_refuses "the index edited, and the record of another folder's files"
find_refuses "the index edited, and the record of another folder's files" --index-order
find_refuses "the query index edited, and the record of another folder's files"
echo "build record: all checks passed"
