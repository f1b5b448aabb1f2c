#!/usr/bin/env bash
# The window screen with no display to open: the viewer says so and ends
# with status 0 before graphics, also when ZGRAPHIC asks for the 400-line screen.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}/zelk
data=${ZELK_DATA_DIR:?}
need_fonts

printf '%s\n' "猫 [ねこ] /cat/" | iconv -f UTF-8 -t EUC-JP >"$work/words"

# XDG_RUNTIME_DIR unset, relative or a folder: SDL's Wayland attempt says
# nothing of it, so our hint is the only line on standard error.
mkdir -m 700 "$work/run"
printf 'y' >"$work/keys"
runtimes=(unset relative "$work/run")
for forced in "" ATT400 att400; do
  runtime=${runtimes[0]}
  runtimes=("${runtimes[@]:1}" "$runtime")
  case $runtime in
    unset) runtime_env=(-u XDG_RUNTIME_DIR) ;;
    relative) runtime_env=(XDG_RUNTIME_DIR=run) ;;
    *) runtime_env=(XDG_RUNTIME_DIR="$runtime") ;;
  esac
  set +e
  # The answer comes from a file: a start that finds the index built by the
  # run before reads no key, and a pipe would then fail with SIGPIPE.
  env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u SDL_VIDEODRIVER -u ZELK_SCREEN \
    "${runtime_env[@]}" ZGRAPHIC="$forced" MURVRC="$data" ZELK_TRACE="$work/trace" "$bin" "$work/words" \
    <"$work/keys" >"$work/out" 2>"$work/err"
  status=$?
  set -e
  [ "$status" -eq 0 ] || fail "ZGRAPHIC='$forced': exit status $status"
  [ "$(tail -c 29 "$work/out")" = "No Graphics Driver Detected!" ] ||
    fail "ZGRAPHIC='$forced': output ends '$(tail -c 60 "$work/out")'"
  grep -qx '       ZELK Version 1.4 (Simple Japanese/English Dictionary)' "$work/out" ||
    fail "ZGRAPHIC='$forced': no banner"
  ! grep -q 'No Graphics' "$work/err" || fail "ZGRAPHIC='$forced': the message went to standard error"
  [ "$(cat "$work/err")" = "No desktop display was found; ZELK_SCREEN=headless runs ZELK without one (keys from standard input)." ] ||
    fail "ZGRAPHIC='$forced', XDG_RUNTIME_DIR $runtime: standard error is '$(cat "$work/err")'"
  ! grep -q '^initgraph' "$work/trace" 2>/dev/null || fail "ZGRAPHIC='$forced': graphics started"
done
echo "driver without a display: all checks passed"
