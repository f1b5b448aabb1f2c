# Sourced by the window tests: a virtual X display of their own, the
# window's picture, key events, and the end of every process they start.
# The caller sets $work (a scratch folder, removed on exit by this file).

: "${work:?}"
window_pids=()
xvfb_pid=

fail() { echo "FAIL: $*" >&2; exit 1; }

end_window_test() {
  local pid
  for pid in "${window_pids[@]}" $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap end_window_test EXIT

for tool in Xvfb xdotool xwd xwininfo convert compare identify; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done

probe=${ZELK_BINARY_DIR:?}/tests/platform/window_probe
close_window=$ZELK_BINARY_DIR/tests/platform/x_close_window
map_keys=$ZELK_BINARY_DIR/tests/platform/x_map_keys
[ -x "$probe" ] && [ -x "$close_window" ] && [ -x "$map_keys" ] ||
  fail "the window test helpers are not built"

# SDL must find the X display and nothing else.
unset WAYLAND_DISPLAY SDL_VIDEODRIVER ZELK_SCREEN ZELK_TRACE ZELK_SNAPSHOT_DIR ZGRAPHIC
mkdir -p "$work/run" && chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run

# start_display WIDTHxHEIGHT: an Xvfb of that size on a display number it
# finds free itself; sets DISPLAY. Without -noreset the server would drop
# the key map of map_text as soon as its last client leaves.
start_display() {
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${1}x24" 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  local i
  for i in $(seq 200); do
    grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.05
  done
  grep -q '^[0-9][0-9]*$' "$work/display" || fail "Xvfb gave no display number"
  export DISPLAY=:$(head -n 1 "$work/display")
}

# map_text TEXT: gives every character of TEXT beyond ASCII a key of its
# own, so that xdotool types it without remapping keys on the fly (a race
# in which the client may find the key empty).
map_text() {
  local code names=()
  for code in $(printf '%s' "$1" | iconv -f UTF-8 -t UTF-32BE | od -An -v -tx4 --endian=big); do
    [ $((16#$code)) -gt 126 ] && names+=("$(printf 'U%04X' $((16#$code)))")
  done
  [ ${#names[@]} -eq 0 ] || "$map_keys" "${names[@]}" || fail "cannot map keys for '$1'"
}

# Every process on the window screen runs with this environment. SDL
# loads display and GL drivers that keep allocations to the end and are
# unloaded before the leak check of the sanitizer build, which then cannot
# tell them from ours; the check stays on in every other test, and address
# errors are still caught here.
window_env=(ASAN_OPTIONS=detect_leaks=0)

# start_app NAME COMMAND...: runs the command in the background with "y"
# as its standard input (the console's one byte), output in $work/NAME.out
# and .err; sets app_pid.
start_app() {
  local name=$1
  shift
  printf 'y' >"$work/$name.in"
  env "${window_env[@]}" "$@" <"$work/$name.in" >"$work/$name.out" 2>"$work/$name.err" &
  app_pid=$!
  window_pids+=("$app_pid")
}

# window_of PID: the id of its window titled ZELK, once it is mapped and
# has the keyboard focus; fails after 30 seconds. A window gone before it
# could take the focus (seen once in the sanitizer build under load: the
# first window found was no longer there) is searched for again.
window_of() {
  local id i
  for i in $(seq 20); do
    id=$(timeout 30 xdotool search --sync --onlyvisible --pid "$1" --name '^ZELK$' | head -n 1) ||
      fail "no ZELK window from process $1"
    if xdotool windowfocus --sync "$id" 2>/dev/null; then
      echo "$id"
      return 0
    fi
    sleep 0.2
  done
  fail "the ZELK window of process $1 went away 20 times before it took the focus"
}

# wait_for FILE PATTERN COUNT: until FILE holds COUNT lines matching PATTERN
# (30 seconds at most: a loaded machine can be slow).
wait_for() {
  local i
  for i in $(seq 600); do
    [ "$(grep -c -- "$2" "$1" 2>/dev/null)" -ge "$3" ] && return 0
    sleep 0.05
  done
  grep -- "$2" "$1" | tr '\n' ' ' >&2
  fail "$1 holds $(grep -c -- "$2" "$1" 2>/dev/null) of $3 lines '$2'"
}

# wait_exit PID: waits at most 30 seconds for it to end; sets exit_status.
wait_exit() {
  local i
  for i in $(seq 600); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$1" 2>/dev/null && fail "process $1 did not end"
  exit_status=0
  wait "$1" || exit_status=$?
}

# shot ID FILE: the window's pixels as a PNG.
shot() { xwd -silent -id "$1" | convert xwd:- png:"$2"; }

# differing A B: the number of pixels that differ between two pictures.
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# window_shows ID PICTURE: the window shows exactly PICTURE, once it has
# repainted (tries for up to 15 seconds).
window_shows() {
  local i n=
  for i in $(seq 150); do
    shot "$1" "$work/shot.png"
    n=$(differing "$work/shot.png" "$2")
    [ "$n" = 0 ] && return 0
    sleep 0.1
  done
  cp "$work/shot.png" "$work/mismatch.png"
  fail "window $1 differs from $2 in $n pixels"
}

# size_of ID: the window's inner size as WIDTHxHEIGHT.
size_of() {
  xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}

# fit_rect W H [SW SH]: where the screen (SW x SH, default 640 x 480) goes
# in a W x H window when it fills it with its aspect kept: "X Y PW PH".
fit_rect() {
  local w=$1 h=$2 sw=${3:-640} sh=${4:-480} pw ph
  if [ $((w * sh)) -le $((h * sw)) ]; then
    pw=$w ph=$(((w * sh * 2 + sw) / (2 * sw)))
  else
    ph=$h pw=$(((h * sw * 2 + sh) / (2 * sh)))
  fi
  echo "$(((w - pw) / 2)) $(((h - ph) / 2)) $pw $ph"
}

# scaled_reference FLAT W H FILTER OUT: FLAT placed in a black W x H picture
# as the window places it; FILTER "sharp" repeats pixels up to the next
# whole multiple and then scales down linearly, "blurred" scales linearly
# from FLAT itself, "nearest" only repeats pixels.
scaled_reference() {
  local flat=$1 w=$2 h=$3 filter=$4 out=$5 x y pw ph
  read -r x y pw ph < <(fit_rect "$w" "$h" $(identify -format '%w %h' "$flat"))
  local sw
  sw=$(identify -format %w "$flat")
  local whole=$(((pw + sw - 1) / sw))
  local scale
  case $filter in
    sharp) scale=(-sample "$((100 * whole))%" -filter point -interpolate bilinear -distort resize "${pw}x${ph}!") ;;
    blurred) scale=(-filter point -interpolate bilinear -distort resize "${pw}x${ph}!") ;;
    nearest) scale=(-sample "${pw}x${ph}!") ;;
  esac
  convert -size "${w}x${h}" xc:black \( "$flat" "${scale[@]}" \) -geometry "+$x+$y" -composite \
    -type TrueColor "$out"
}

# rmse A B: the root mean square difference of two pictures, 0 to 1.
rmse() { compare -metric RMSE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/' || true; }

# window_scaled ID FLAT: the window, whatever its size, shows FLAT filling
# it with its aspect kept, centred on black, through the sharp filter: the
# sharp reference but for rounding (a linear scaling, or a bare repetition
# of pixels, is some 50 times further off), after tries for up to 15
# seconds.
window_scaled() {
  local id=$1 flat=$2 w h i near=
  read -r w h < <(size_of "$id" | tr x ' ')
  scaled_reference "$flat" "$w" "$h" sharp "$work/sharp.png"
  for i in $(seq 150); do
    shot "$id" "$work/shot.png"
    near=$(rmse "$work/shot.png" "$work/sharp.png")
    awk -v n="$near" 'BEGIN { exit !(n < 0.002) }' && return 0
    sleep 0.1
  done
  cp "$work/shot.png" "$work/mismatch.png"
  scaled_reference "$flat" "$w" "$h" blurred "$work/blurred.png"
  scaled_reference "$flat" "$w" "$h" nearest "$work/nearest.png"
  fail "window $id (${w}x$h) is not the sharp scaling of $flat: RMSE $near to it," \
    "$(rmse "$work/shot.png" "$work/blurred.png") to a linear scaling," \
    "$(rmse "$work/shot.png" "$work/nearest.png") to repeated pixels"
}

# open_probe_window DESKTOP SIZE: the probe's screen as the headless screen
# draws it ($flat), then the probe in a window on a desktop of that size,
# which must open at SIZE and take the keys "hi" ($id).
open_probe_window() {
  mkdir -p "$work/headless"
  printf 'yhi' | ZELK_SCREEN=headless ZELK_SNAPSHOT_DIR="$work/headless" "$probe" >/dev/null
  flat=$work/headless/last.png
  start_display "$1"
  start_app window "$probe"
  id=$(window_of "$app_pid")
  [ "$(size_of "$id")" = "$2" ] || fail "window size $(size_of "$id"), want $2 on a $1 desktop"
  xdotool type --delay 10 'hi'
  wait_for "$work/window.out" '^key' 2
}
