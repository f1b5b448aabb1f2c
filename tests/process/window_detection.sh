#!/usr/bin/env bash
# Detection and opening of the window screen: no display, or only SDL's
# "dummy" or "offscreen" driver, is no display (driver < 0, and the viewer
# says "No Graphics Driver Detected!"); a window that cannot be made is a
# graphics error whose text gives the reason. Every case ends with status 0.
set -euo pipefail
work=$(mktemp -d)
source "$(dirname "$0")/window_display.bash"
bin=$ZELK_BINARY_DIR/zelk
data=${ZELK_DATA_DIR:?}
[ -s "$data/k16jis1.fnt" ] || fail "$data/k16jis1.fnt is missing"
printf '%s\n' "猫 [ねこ] /cat/" | iconv -f UTF-8 -t EUC-JP >"$work/words"
printf 'kanjipath %s\n' "$data" >"$work/murv.rc"

# probe_says NAME LINE [VAR=VALUE...]: the probe, given "y", ends with
# status 0 and prints LINE.
probe_says() {
  local name=$1 line=$2 status=0
  shift 2
  printf 'y' | timeout 20 env "$@" "${window_env[@]}" "$probe" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  [ "$status" = 0 ] || fail "$name: probe exit status $status"
  grep -qxF -- "$line" "$work/$name.out" || fail "$name: no '$line' in: $(cat "$work/$name.out")"
}
# zelk_says NAME LAST-LINE [VAR=VALUE...]: the viewer ends with status 0,
# its output's last line LAST-LINE, and graphics never started.
zelk_says() {
  local name=$1 line=$2 status=0
  shift 2
  printf 'y' | timeout 20 env "$@" "${window_env[@]}" MURVRC="$work" ZELK_TRACE="$work/$name.trace" "$bin" "$work/words" \
    >"$work/$name.out" 2>"$work/$name.err" || status=$?
  [ "$status" = 0 ] || fail "$name: viewer exit status $status"
  [ "$(tail -n 1 "$work/$name.out")" = "$line" ] ||
    fail "$name: output ends '$(tail -n 1 "$work/$name.out")', want '$line'"
  ! grep -q '^initgraph' "$work/$name.trace" || fail "$name: graphics started"
}

probe_says no-display 'detect -2 0' -u DISPLAY
probe_says no-display-ntr 'No Graphics Driver Detected!' -u DISPLAY

# A display is there, but SDL is told to use a driver that shows nothing.
start_display 1024x768
# X is found also where no Wayland display could be named (the viewer then
# offers SDL its drivers but Wayland), and nothing is said of Wayland.
for runtime in unset relative; do
  if [ "$runtime" = unset ]; then set -- -u XDG_RUNTIME_DIR; else set -- XDG_RUNTIME_DIR=run; fi
  start_app "x-runtime-$runtime" env "$@" "$probe"
  id=$(window_of "$app_pid")
  grep -qx 'detect 9 2' "$work/x-runtime-$runtime.out" || fail "x-runtime-$runtime: $(cat "$work/x-runtime-$runtime.out")"
  "$close_window" "$id"
  wait_exit "$app_pid"
  ! grep -q XDG_RUNTIME_DIR "$work/x-runtime-$runtime.err" || fail "x-runtime-$runtime: $(cat "$work/x-runtime-$runtime.err")"
done
set --
for driver in dummy offscreen; do
  probe_says "$driver" 'detect -2 0' SDL_VIDEODRIVER=$driver
  zelk_says "zelk-$driver" 'No Graphics Driver Detected!' SDL_VIDEODRIVER=$driver
  zelk_says "zelk-$driver-att" 'No Graphics Driver Detected!' SDL_VIDEODRIVER=$driver ZGRAPHIC=ATT400
done

# A window SDL cannot make: X has no visual of that number.
probe_says no-window 'Graphics Error: Cannot open the window: SDL made no window' \
  SDL_VIDEO_X11_WINDOW_VISUALID=0x7ffffff
zelk_says zelk-no-window 'Graphics Error: Cannot open the window: SDL made no window' \
  SDL_VIDEO_X11_WINDOW_VISUALID=0x7ffffff
echo "window detection: no display, dummy and offscreen drivers, a window that cannot be made"
