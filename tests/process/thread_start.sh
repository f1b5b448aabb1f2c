#!/usr/bin/env bash
# When no thread can be started (a small ulimit -v, or ulimit -u 1 as
# another user: that limit counts the user's processes and threads, the
# process itself at least), zelk-mkindex and the viewer do all the work on
# the one thread they have, and write the same index as with threads.
set -euo pipefail
bin=${ZELK_BINARY_DIR:?}
data=${ZELK_DATA_DIR:?}
edict=${ZELK_EDICT:-/usr/share/edict/edict}
[ -s "$edict" ] || { echo "FAIL: no EDICT at $edict" >&2; exit 1; }
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/n"
chmod 777 "$work/n"
# Big enough for the scan, the sort and the check to be split into parts.
head -n 40000 "$edict" >"$work/n/words"
slots=1000000
"$bin/zelk-mkindex" "$work/n/words" --slots $slots >/dev/null || fail "zelk-mkindex with threads: status $?"
mv "$work/n/words.zkx" "$work/threads.zkx"
mv "$work/n/words.zkq" "$work/threads.zkq"

# Any user: each new thread asks for a stack of the stack limit (1 GB here),
# which the address-space limit cannot give, while the work itself fits.
# Not under AddressSanitizer, which needs far more address space.
if ! grep -qa __asan_init "$bin/zelk-mkindex"; then
  status=0
  (ulimit -s 1000000 && ulimit -v 600000 && exec "$bin/zelk-mkindex" "$work/n/words" --slots $slots) \
    >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 0 ] || fail "zelk-mkindex without room for a thread: status $status: $(cat "$work/err")"
  cmp -s "$work/n/words.zkx" "$work/threads.zkx" || fail "zelk-mkindex without room for a thread wrote another index"
  cmp -s "$work/n/words.zkq" "$work/threads.zkq" || fail "zelk-mkindex without room for a thread wrote another query index"
  rm "$work/n/words.zkx" "$work/n/words.zkq"
fi

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
  echo "note: not root, or no setpriv or user nobody: the rest is skipped"
  exit 0
fi
as_nobody() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"; }

# Nothing may be started after the limit: exec, and the keys from a file.
one_thread() {
  as_nobody env ASAN_OPTIONS=detect_leaks=0 bash -c 'ulimit -u 1 && exec "$@"' one-thread "$@"
}
status=0
one_thread "$bin/zelk-mkindex" "$work/n/words" --slots $slots >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "zelk-mkindex on one thread: status $status: $(cat "$work/err")"
grep -q "^zelk-mkindex: .* index entries of .*/words written to" "$work/out" || fail "zelk-mkindex said $(cat "$work/out")"
cmp -s "$work/n/words.zkx" "$work/threads.zkx" || fail "zelk-mkindex on one thread wrote another index"
cmp -s "$work/n/words.zkq" "$work/threads.zkq" || fail "zelk-mkindex on one thread wrote another query index"

# The viewer builds with its own table: only a build with room for these words.
if [ "$("$bin/zelk-mkindex" --help | sed -n 's/.*(default \([0-9]*\).*/\1/p')" -lt $slots ]; then
  echo "note: this build's index table is too small for the viewer's part"
  echo "thread start: all checks passed"
  exit 0
fi
rm "$work/n/words.zkx"
printf 'ycat\rq' >"$work/keys"
status=0
one_thread env ZELK_SCREEN=headless MURVRC="$data" "$bin/zelk" "$work/n/words" <"$work/keys" \
  >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "viewer on one thread: status $status: $(cat "$work/err")"
cmp -s "$work/n/words.zkx" "$work/threads.zkx" || fail "the viewer on one thread wrote another index"
# And the index it wrote is taken at the next start, checked on one thread.
status=0
one_thread env ZELK_SCREEN=headless MURVRC="$data" "$bin/zelk" "$work/n/words" <"$work/keys" \
  >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "viewer reading on one thread: status $status"
! grep -q "Recreate\|Create one" "$work/out" || fail "the index was not taken on one thread: $(cat "$work/out")"
echo "thread start: all checks passed"
