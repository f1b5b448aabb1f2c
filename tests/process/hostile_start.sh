#!/usr/bin/env bash
# The viewer started with standard input closed, and zelk-mkdict on sources
# that give no dictionary: a closed descriptor is never taken for a file,
# and a tool that has nothing to write refuses and leaves the output alone.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}
data=${ZELK_DATA_DIR:?}
need_fonts

# Standard input closed: no key at all, so the first read ends the run.
# (A file opened in its place would be read as keys, one snapshot each.)
printf '%s\n' "猫 [ねこ] /cat/" | iconv -f UTF-8 -t EUC-JP >"$work/words"
printf 'y' | ZELK_SCREEN=headless MURVRC="$data" "$bin/zelk" "$work/words" >/dev/null 2>&1
mkdir "$work/snap"
set +e
ZELK_SCREEN=headless MURVRC="$data" ZELK_SNAPSHOT_DIR="$work/snap" timeout 20 "$bin/zelk" \
  "$work/words" <&- >"$work/out" 2>"$work/err"
status=$?
set -e
[ "$status" -eq 0 ] || fail "stdin closed: exit status $status"
[ "$(ls "$work/snap" | tr '\n' ' ')" = "0001.png last.png " ] ||
  fail "stdin closed: $(ls "$work/snap" | wc -l) snapshots, not one key read"

# zelk-mkdict: a directory, an empty file, a file with no common entry.
mkdir "$work/dir"
: >"$work/empty"
printf '%s\n' "猫 [ねこ] /cat/" | iconv -f UTF-8 -t EUC-JP >"$work/uncommon"
for source in "$work/dir" "$work/empty" "$work/uncommon"; do
  printf 'old\n' >"$work/out.dic"
  set +e
  "$bin/zelk-mkdict" "$source" "$work/out.dic" >"$work/mk.out" 2>"$work/mk.err"
  status=$?
  set -e
  [ "$status" -eq 1 ] || fail "zelk-mkdict $source: exit status $status"
  [ "$(wc -l <"$work/mk.err")" -eq 1 ] || fail "zelk-mkdict $source: not one line: $(cat "$work/mk.err")"
  [ "$(cat "$work/out.dic")" = old ] || fail "zelk-mkdict $source: the output was replaced"
  [ -z "$(ls "$work" | grep '^out\.dic\.')" ] || fail "zelk-mkdict $source: a temporary was left"
done
echo "hostile start: all checks passed"
