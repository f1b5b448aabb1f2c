#!/usr/bin/env bash
# zelk --help and --version answer and exit 0 before anything else starts;
# any other argument still names the dictionary.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}/zelk
cd "$work"

env -u DISPLAY ZELK_SCREEN=headless "$bin" --version >out 2>err </dev/null || fail "--version: status $?"
[ "$(cat out)" = "zelk 1.4" ] || fail "--version printed '$(cat out)'"
[ ! -s err ] || fail "--version wrote to standard error"

env -u DISPLAY ZELK_SCREEN=headless "$bin" --help >out 2>err </dev/null || fail "--help: status $?"
for want in "usage: zelk [DICTIONARY]" MURVRC ZGRAPHIC BGI ZELK_SCREEN=headless ZELK_SNAPSHOT_DIR \
            ZELK_TRACE F1 F3 Enter Backspace "0 0x3B" "0 0x3D"; do
  grep -qF -- "$want" out || fail "--help does not mention '$want'"
done
! grep -q "ZELK Version" out || fail "--help printed the banner"
[ ! -s err ] || fail "--help wrote to standard error"

# Not an option of ours: the dictionary file of that name.
status=0
ZELK_SCREEN=headless "$bin" --helpx >out 2>err </dev/null || status=$?
[ "$status" -eq 0 ] || fail "--helpx: status $status"
grep -qF "Commandline request to use files --helpx and --helpx.zkx" out || fail "--helpx: $(cat out)"
grep -qF "Cannot open dictionary file" out || fail "--helpx was not taken for a dictionary"
echo "zelk --help and --version: all checks passed"
