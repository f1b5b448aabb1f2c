#!/usr/bin/env bash
# The trust in an index, for the viewer and zelk-find alike: an index that
# does not hold exactly the dictionary's words (cut, padded, an entry twice,
# shuffled, reversed, zeros, shifted, another dictionary's of the same
# length) is stale in the viewer and an error in zelk-find --index-order
# (the viewer's search over the viewer's index), which --build gets past; the record of a full check is written once the files are a
# second old and is not taken for files edited in place with their times
# put back (touch -d) or replaced; a dictionary cut short while the viewer
# runs ends it with a message and a status of failure, not a signal.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
headless_viewer_setup

printf '%s\n' "猫 [ねこ] /(n) cat/" "犬 [いぬ] /(n) dog/" "魚 [さかな] /(n) fish/" \
  "水 [みず] /(n) water/" "食べる [たべる] /(v1,vt) to eat/" |
  iconv -f UTF-8 -t EUC-JP >"$work/words"
"$bin/zelk-mkindex" "$work/words" >/dev/null
cp "$work/words.zkx" "$work/good.zkx"
# Another dictionary of the same length, with its own index.
sed 's/cat/cow/; s/dog/pig/' "$work/words" >"$work/other"
"$bin/zelk-mkindex" "$work/other" >/dev/null
cmp -s "$work/other.zkx" "$work/good.zkx" && fail "the other dictionary's index is the same"
[ "$(stat -c %s "$work/other.zkx")" -eq "$(stat -c %s "$work/good.zkx")" ] || fail "index lengths differ"

# damage KIND: writes the kind of bad index over words.zkx.
damage() {
  /usr/bin/python3 - "$1" "$work/good.zkx" "$work/other.zkx" "$work/words.zkx" <<'PY'
import struct, sys
kind, good, other, out = sys.argv[1:]
b = open(good, "rb").read()
stamp, words = b[:4], list(struct.unpack("<%dI" % (len(b) // 4 - 1), b[4:]))
if kind == "cut":
    words = words[:len(words) // 2]
elif kind == "padded":
    words = words + [words[-1]] * 1000
elif kind == "twice":
    words = words[:1] + words
elif kind == "shuffled":
    words = words[1::2] + words[::2]
elif kind == "reversed":
    words = words[::-1]
elif kind == "zeros":
    words = [0] * len(words)
elif kind == "shifted":
    words = [w + 1 for w in words]
elif kind == "foreign":
    open(out, "wb").write(open(other, "rb").read())
    sys.exit(0)
open(out, "wb").write(stamp + struct.pack("<%dI" % len(words), *words))
PY
}

# run_find ARGS...: leaves $status, $work/out and $work/err.
run_find() { capture "$bin/zelk-find" "$@"; }

# The viewer asks the stale question, and "n" leaves the index alone.
expect_viewer_stale() {  # WHAT
  local before
  before=$(md5sum <"$work/words.zkx")
  printf 'n' | "$bin/zelk" "$work/words" >"$work/viewer.out" 2>&1 || true
  grep -q "no longer matches" "$work/viewer.out" || fail "$1: the viewer took it: $(cat "$work/viewer.out")"
  [ "$(md5sum <"$work/words.zkx")" = "$before" ] || fail "$1: the viewer changed the index"
}
expect_find_refuses() {  # WHAT
  run_find --index-order -d "$work/words" cat
  [ "$status" -eq 2 ] || fail "$1: zelk-find status $status, not 2: $(cat "$work/out")"
  grep -q "stale index of $work/words; run zelk-mkindex $work/words" "$work/err" ||
    fail "$1: zelk-find said: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$1: zelk-find printed $(cat "$work/out")"
}

for kind in cut padded twice shuffled reversed zeros shifted foreign; do
  damage "$kind"
  expect_viewer_stale "$kind index"
  expect_find_refuses "$kind index"
  run_find --index-order -d "$work/words" --build cat
  [ "$status" -eq 0 ] && grep -q "cat" "$work/out" || fail "$kind index: --build: status $status"
done

# The good index, a second old: the first start checks it in full and
# records it; zelk-find and the next start take it through the record.
cp "$work/good.zkx" "$work/words.zkx"
touch -d '-2 seconds' "$work/words" "$work/words.zkx"
sleep 1.1
printf 'q' | "$bin/zelk" "$work/words" >"$work/viewer.out" 2>&1
grep -q "no longer matches" "$work/viewer.out" && fail "good index: asked"
[ -f "$work/.words.zkx.checked" ] || fail "good index: no record of the check"
run_find --index-order -d "$work/words" cat
[ "$status" -eq 0 ] || fail "good index: zelk-find status $status: $(cat "$work/err")"

# Edited in place, the same size, the modification time put back: the
# record no longer vouches, the full check finds the change.
stamp=$(stat -c %y "$work/words.zkx")
damage shuffled
/usr/bin/python3 - "$work/words.zkx" "$work/shuffled" <<'PY'
import sys
open(sys.argv[2], "wb").write(open(sys.argv[1], "rb").read())
PY
cp "$work/good.zkx" "$work/words.zkx"
touch -d "$stamp" "$work/words.zkx"
sleep 1.1
printf 'q' | "$bin/zelk" "$work/words" >/dev/null 2>&1  # records this file
dd if="$work/shuffled" of="$work/words.zkx" conv=notrunc status=none
touch -d "$stamp" "$work/words.zkx"
[ "$(stat -c %y "$work/words.zkx")" = "$stamp" ] || fail "touch -d did not put the time back"
expect_find_refuses "index edited in place, touch -d"
expect_viewer_stale "index edited in place, touch -d"

# The dictionary edited in place: cat becomes bat, same size and time.
cp "$work/good.zkx" "$work/words.zkx"
touch -d '-2 seconds' "$work/words" "$work/words.zkx"
sleep 1.1
printf 'q' | "$bin/zelk" "$work/words" >/dev/null 2>&1
dstamp=$(stat -c %y "$work/words")
/usr/bin/python3 - "$work/words" <<'PY'
import sys
with open(sys.argv[1], "r+b") as f:
    b = f.read()
    f.seek(b.index(b"cat"))
    f.write(b"9at")
PY
touch -d "$dstamp" "$work/words"
expect_find_refuses "dictionary edited in place, touch -d"
expect_viewer_stale "dictionary edited in place, touch -d"

# A dictionary cut short while the viewer runs: the pages past its new end
# end the run with a message and status 1, never a signal. (The sanitizer
# builds read the files instead of mapping them.)
if grep -q '^ZELK_SANITIZE:BOOL=ON' "$bin/CMakeCache.txt" 2>/dev/null; then
  echo "index trust: all checks passed (the files are read, not mapped, in this build)"
  exit 0
fi
# Both in the index walk and in learner search (murv.rc's "order best"),
# whose query index maps a file of its own.
mkdir "$work/best"
printf 'kanjipath %s\norder best\n' "$data" >"$work/best/murv.rc"
for rc in "$data" "$work/best"; do
  big="$work/big"
  cp "$data/mirdo" "$big"
  "$bin/zelk-mkindex" "$big" >/dev/null
  rm -f "$work/keys"
  mkfifo "$work/keys"
  set +e
  MURVRC="$rc" "$bin/zelk" "$big" <"$work/keys" >"$work/cut.out" 2>&1 &
  viewer=$!
  exec 3>"$work/keys"
  for _ in $(seq 100); do
    grep -q "Dictionary size" "$work/cut.out" 2>/dev/null && break
    sleep 0.05
  done
  sleep 0.2
  truncate -s 4096 "$big"
  printf 'water\r' >&3
  exec 3>&-
  wait "$viewer"
  status=$?
  set -e
  [ "$status" -eq 1 ] || fail "dictionary cut short ($rc): status $status, not 1: $(tail -3 "$work/cut.out")"
  grep -q "The $big file was cut short while in use" "$work/cut.out" ||
    fail "dictionary cut short ($rc): no message: $(tail -3 "$work/cut.out")"
done
echo "index trust: all checks passed"
