#!/usr/bin/env bash
# zelk-mkfont reads ordinary files only, as the other programs do: a FIFO
# (which would hold it until a writer comes) and a device such as /dev/zero
# (which never ends) are refused at once with one line, status 1, for the
# BDF input and for --show alike; nothing is written.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}

mkfifo "$work/fifo"
ln -s /dev/zero "$work/zero-link"
mkdir "$work/out"
# Memory bounded, so that reading /dev/zero to its end fails soon; not
# under AddressSanitizer, which reserves far more address space than that.
limit=2000000
! grep -qa __asan_init "$bin/zelk-mkfont" || limit=unlimited
for input in "$work/fifo" /dev/zero "$work/zero-link"; do
  for args in "$input $work/out" "--show $input 0"; do
    status=0
    (ulimit -v $limit; exec timeout 10 "$bin/zelk-mkfont" $args) >"$work/stdout" 2>"$work/stderr" || status=$?
    [ "$status" -eq 1 ] || fail "zelk-mkfont $args: status $status"
    [ "$(cat "$work/stderr")" = "zelk-mkfont: cannot read $input: not an ordinary file" ] ||
      fail "zelk-mkfont $args said '$(cat "$work/stderr")'"
    [ ! -s "$work/stdout" ] || fail "zelk-mkfont $args printed $(cat "$work/stdout")"
  done
done
[ -z "$(ls -A "$work/out")" ] || fail "the output folder holds $(ls -A "$work/out")"
echo "zelk-mkfont special files: all checks passed"
