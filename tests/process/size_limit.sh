#!/usr/bin/env bash
# Under a file-size limit smaller than the index (ulimit -f), the write
# fails as on a full disk instead of SIGXFSZ ending the process: the viewer
# says so, searches with the index it built in memory and quits normally;
# zelk-mkindex exits 1 with one line. Neither leaves an index or a temporary.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}
data=${ZELK_DATA_DIR:?}
[ -s "$data/mirdo" ] || { echo "FAIL: no mirdo in $data" >&2; exit 1; }

cp "$data/mirdo" "$work/mirdo"  # its index is about 100 KB; the limit is 50 KB
status=0
(ulimit -f 50
 printf 'ycat\rq' | ZELK_SCREEN=headless MURVRC="$data" ZELK_TRACE="$work/trace" \
   timeout 20 "$bin/zelk" "$work/mirdo" >"$work/out" 2>"$work/err") || status=$?
[ "$status" -eq 0 ] || fail "viewer: status $status"
grep -qx "Cannot write $work/mirdo.zkx output file" "$work/out" || fail "viewer: $(cat "$work/out")"
grep -qx "The index is kept in memory for this run only." "$work/out" || fail "viewer: not kept in memory"
grep -q "outtextxy .*(Q)uit or " "$work/trace" || fail "viewer: the search did not go on"
[ "$(ls -A "$work" | tr '\n' ' ')" = "err mirdo out trace " ] || fail "viewer left $(ls -A "$work")"

status=0
(ulimit -f 50; exec "$bin/zelk-mkindex" "$work/mirdo" >"$work/out" 2>"$work/err") || status=$?
[ "$status" -eq 1 ] || fail "zelk-mkindex: status $status"
# A slow build (a sanitizer's) prints progress lines first; the last line is the failure.
[ "$(tail -n 1 "$work/err")" = "zelk-mkindex: Cannot write $work/mirdo.zkx: File too large" ] ||
  fail "zelk-mkindex said '$(cat "$work/err")'"
[ ! -s "$work/out" ] || fail "zelk-mkindex printed $(cat "$work/out")"
[ "$(ls -A "$work" | tr '\n' ' ')" = "err mirdo out trace " ] || fail "zelk-mkindex left $(ls -A "$work")"
echo "size limit: all checks passed"
