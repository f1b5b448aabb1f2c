#!/usr/bin/env bash
# The window's size and repainting, through the probe program: on a
# desktop with room for twice the screen the window opens at scale 2 with
# every screen pixel a 2x2 block; resized, the screen fills the window with
# its aspect kept, centred on black: bare blocks of pixels at a whole
# multiple, the sharp filter at other sizes; uncovered by another window, and unmapped
# and mapped again, it repaints while the program waits for a key.
set -euo pipefail
work=$(mktemp -d)
source "$(dirname "$0")/window_display.bash"

open_probe_window 1400x1050 1280x960
convert "$flat" -sample 200% "$work/double.png"
window_shows "$id" "$work/double.png"

# expect_letterbox W H SCALE: resized to W x H, which SCALE fills across
# or down, the window shows the screen at SCALE, centred, with black around it.
expect_letterbox() {
  local w=$1 h=$2 scale=$3
  local sw=$((640 * scale)) sh=$((480 * scale))
  xdotool windowsize --sync "$id" "$w" "$h"
  [ "$(size_of "$id")" = "${w}x${h}" ] || fail "window did not take the size ${w}x${h}"
  convert -size "${w}x${h}" xc:black \( "$flat" -sample "$((100 * scale))%" \) \
    -geometry "+$(((w - sw) / 2))+$(((h - sh) / 2))" -composite "$work/box.png"
  window_shows "$id" "$work/box.png"
}
for size in 900x700 1300x1000 700x1000; do
  xdotool windowsize --sync "$id" ${size/x/ }
  [ "$(size_of "$id")" = "$size" ] || fail "window did not take the size $size"
  window_scaled "$id" "$flat"
done
expect_letterbox 1280 1000 2
expect_letterbox 640 700 1

command -v xlogo >/dev/null || fail "xlogo is missing"
at=$(xwininfo -id "$id" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print "+" x + 40 "+" y + 40 }')
xlogo -geometry "500x400$at" &
cover_pid=$!
window_pids+=("$cover_pid")
cover=$(timeout 30 xdotool search --sync --onlyvisible --pid "$cover_pid" . | head -n 1) ||
  fail "no covering window"
# The other window may show a moment after it is mapped: look a few times.
covered=
for i in $(seq 100); do
  shot "$id" "$work/covered.png"
  [ "$(differing "$work/covered.png" "$work/box.png")" != 0 ] && { covered=1; break; }
  sleep 0.1
done
[ -n "$covered" ] || fail "the other window did not cover the screen"
kill "$cover_pid"
window_shows "$id" "$work/box.png"

xdotool windowunmap --sync "$id"
xdotool windowmap --sync "$id"
window_shows "$id" "$work/box.png"

xdotool windowfocus --sync "$id"
xdotool type q
wait_exit "$app_pid"
[ "$exit_status" = 0 ] || fail "exit status $exit_status after q"
echo "window: scale 2 on a large desktop, filling the window when resized, repainted when mapped again"
