#!/usr/bin/env bash
# zelk-mkindex on a disk too small for the second index (the file-size
# limit, which fails a write as a full disk does): neither index is
# replaced, the old pair stays as it was, and the line gives the reason.
# Every "Cannot open" and "Cannot write" line says why.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}
data=${ZELK_DATA_DIR:?}

cp "$data/mirdo" "$work/words"
"$bin/zelk-mkindex" "$work/words" --slots 100000 >/dev/null
cp "$work/words.zkx" "$work/old.zkx"; cp "$work/words.zkq" "$work/old.zkq"
# The dictionary grows, so the new pair differs from the old.
head -100 "$data/mirdo" >>"$work/words"
zkx=$(stat -c %s "$work/words.zkx"); zkq=$(stat -c %s "$work/words.zkq")
[ "$zkx" -lt "$zkq" ] || fail "the fixture needs a query index larger than the index"
# A limit that the new .zkx fits in and the new .zkq does not.
limit_kb=$(( (zkx + 4096) / 1024 + 8 ))
[ $((limit_kb * 1024)) -lt "$zkq" ] || fail "no limit between the two sizes"
set +e
(ulimit -f "$limit_kb"; exec "$bin/zelk-mkindex" "$work/words" --slots 100000) >"$work/out" 2>"$work/err"
status=$?
set -e
[ "$status" -eq 1 ] || fail "status $status, not 1: $(cat "$work/err")"
grep -q "^zelk-mkindex: Cannot write $work/words.zkq: File too large$" "$work/err" ||
  fail "the line: $(cat "$work/err")"
cmp -s "$work/words.zkx" "$work/old.zkx" || fail "the .zkx was replaced alone"
cmp -s "$work/words.zkq" "$work/old.zkq" || fail "the .zkq was changed"
[ -z "$(find "$work" -name '.*zelk-tmp*')" ] || fail "a temporary was left: $(ls -A "$work")"

# Cannot open: a folder that may not be written, as a user would meet it.
if [ "$(id -u)" -ne 0 ]; then
  mkdir "$work/ro"; cp "$data/mirdo" "$work/ro/words"; chmod a-w "$work/ro"
  capture "$bin/zelk-mkindex" "$work/ro/words"
  expect 1 "read-only folder"
  grep -q "^zelk-mkindex: Cannot open $work/ro/words.zkx for writing: Permission denied$" "$work/err" ||
    fail "read-only folder: $(cat "$work/err")"
  chmod u+w "$work/ro"
fi
# A folder in the index's place: the reason is that it is one.
mkdir "$work/dir"; cp "$data/mirdo" "$work/dir/words"; mkdir "$work/dir/words.zkx"
capture "$bin/zelk-mkindex" "$work/dir/words"
expect 1 "a folder named like the index"
grep -q "^zelk-mkindex: Cannot open $work/dir/words.zkx for writing: Is a directory$" "$work/err" ||
  fail "a folder named like the index: $(cat "$work/err")"
echo "mkindex both or neither: all checks passed"
