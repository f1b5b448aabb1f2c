#!/usr/bin/env bash
# The debugging outputs (ZELK_TRACE, the snapshots of ZELK_SNAPSHOT_DIR) are
# opened without waiting and written only as ordinary files or new ones: a
# FIFO, with or without a reader, or a device such as /dev/full, is refused
# with one line on standard error, and the run goes on to its normal end.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}
data=${ZELK_DATA_DIR:?}
need_fonts

printf '%s\n' "猫 [ねこ] /cat/" | iconv -f UTF-8 -t EUC-JP >"$work/words"
printf 'y' | ZELK_SCREEN=headless MURVRC="$data" "$bin/zelk" "$work/words" >/dev/null 2>&1
printf 'cat\rq' >"$work/keys"

# run ENV...: a headless session of the keys with the settings given.
run() {
  local status=0
  env ZELK_SCREEN=headless MURVRC="$data" "$@" timeout 20 "$bin/zelk" "$work/words" \
    <"$work/keys" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 0 ] || fail "$*: status $status"
  grep -q "Dictionary size" "$work/out" || fail "$*: did not start: $(cat "$work/out")"
}

mkfifo "$work/fifo"
run ZELK_TRACE="$work/fifo"
[ "$(cat "$work/err")" = "zelk: cannot write the trace file $work/fifo: not an ordinary file; running without the trace" ] ||
  fail "trace FIFO without a reader: '$(cat "$work/err")'"
# With a reader (this shell, which holds it open for reading and writing),
# the open succeeds, but a FIFO is still no trace file.
exec 7<>"$work/fifo"
run ZELK_TRACE="$work/fifo"
exec 7<&-
[ "$(cat "$work/err")" = "zelk: cannot write the trace file $work/fifo: not an ordinary file; running without the trace" ] ||
  fail "trace FIFO with a reader: '$(cat "$work/err")'"

run ZELK_TRACE=/dev/full
[ "$(cat "$work/err")" = "zelk: cannot write the trace file /dev/full: not an ordinary file; running without the trace" ] ||
  fail "trace /dev/full: '$(cat "$work/err")'"

# A snapshot whose name is taken by a FIFO: that one is refused, the rest are written.
mkdir "$work/shots"
mkfifo "$work/shots/0001.png"
run ZELK_SNAPSHOT_DIR="$work/shots"
[ "$(cat "$work/err")" = "zelk: cannot write a snapshot: $work/shots/0001.png: not an ordinary file" ] ||
  fail "snapshot FIFO: '$(cat "$work/err")'"
[ -p "$work/shots/0001.png" ] || fail "the FIFO was replaced"
[ -s "$work/shots/0002.png" ] && [ -s "$work/shots/last.png" ] || fail "the other snapshots: $(ls "$work/shots")"

# An ordinary trace file is written as before.
run ZELK_TRACE="$work/trace"
[ ! -s "$work/err" ] || fail "ordinary trace: '$(cat "$work/err")'"
grep -q "^getch 113$" "$work/trace" || fail "the trace holds $(head -3 "$work/trace")"
echo "debug outputs: all checks passed"
