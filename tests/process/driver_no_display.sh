#!/usr/bin/env bash
# The window screen with no display to open: the viewer says so and ends
# with status 0 before graphics, also when ZGRAPHIC asks for the 400-line screen.
set -euo pipefail
bin=${ZELK_BINARY_DIR:?}/zelk
data=${ZELK_DATA_DIR:?}
[ -e "$data/k16jis1.fnt" ] || { echo "FAIL: no font files in $data" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf '%s\n' "猫 [ねこ] /cat/" | iconv -f UTF-8 -t EUC-JP >"$work/words"

for forced in "" ATT400 att400; do
  set +e
  printf 'y' | env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u ZELK_SCREEN \
    ZGRAPHIC="$forced" MURVRC="$data" ZELK_TRACE="$work/trace" "$bin" "$work/words" \
    >"$work/out" 2>"$work/err"
  status=$?
  set -e
  [ "$status" -eq 0 ] || fail "ZGRAPHIC='$forced': exit status $status"
  [ "$(tail -c 29 "$work/out")" = "No Graphics Driver Detected!" ] ||
    fail "ZGRAPHIC='$forced': output ends '$(tail -c 60 "$work/out")'"
  grep -qx '       ZELK Version 1.4 (Simple Japanese/English Dictionary)' "$work/out" ||
    fail "ZGRAPHIC='$forced': no banner"
  ! grep -q 'No Graphics' "$work/err" || fail "ZGRAPHIC='$forced': the message went to standard error"
  [ "$(tail -n 1 "$work/err")" = "No desktop display was found; ZELK_SCREEN=headless runs ZELK without one (keys from standard input)." ] ||
    fail "ZGRAPHIC='$forced': standard error ends '$(tail -n 1 "$work/err")'"
  ! grep -q '^initgraph' "$work/trace" 2>/dev/null || fail "ZGRAPHIC='$forced': graphics started"
done
echo "driver without a display: all checks passed"
