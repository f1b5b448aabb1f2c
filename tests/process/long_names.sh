#!/usr/bin/env bash
# A dictionary whose name is near the longest a folder takes (248
# characters, its indexes 252) gets its indexes written: the temporaries'
# names are kept within the limit, by the viewer and by zelk-mkindex.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}
data=${ZELK_DATA_DIR:?}
need_fonts

name=$(printf 'w%.0s' $(seq 248))
printf '%s\n' "猫 [ねこ] /cat/" | iconv -f UTF-8 -t EUC-JP >"$work/$name"
"$bin/zelk-mkindex" "$work/$name" >"$work/out" 2>"$work/err" || fail "zelk-mkindex: status $?: $(cat "$work/err")"
[ -s "$work/$name.zkx" ] || fail "zelk-mkindex wrote no index"
# The query index beside it has a name of the same length, and fits too.
[ -s "$work/$name.zkq" ] || fail "zelk-mkindex wrote no query index"
mv "$work/$name.zkx" "$work/by-mkindex"
status=0
printf 'yq' | ZELK_SCREEN=headless MURVRC="$data" timeout 20 "$bin/zelk" "$work/$name" >"$work/out" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "viewer: status $status"
! grep -q "Cannot" "$work/out" || fail "viewer: $(grep Cannot "$work/out")"
cmp -s "$work/$name.zkx" "$work/by-mkindex" || fail "the viewer wrote no index, or another one"
! ls -A "$work" | grep -q zelk-tmp || fail "a temporary was left: $(ls -A "$work")"
echo "long names: all checks passed"
