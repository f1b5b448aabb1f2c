#!/usr/bin/env bash
# The window on a desktop where whole-number scales do not fit well, through
# the probe program: on 1366x768 the largest whole scale (1) would leave the
# window under two thirds of the desktop's height, so it opens at 1024x768,
# the screen scaled by 1.6 through the sharp filter; resized to sizes that
# are no whole multiple, the screen fills the window with its aspect kept;
# at a whole multiple it is the bare pixels again.
set -euo pipefail
work=$(mktemp -d)
source "$(dirname "$0")/window_display.bash"

open_probe_window 1366x768 1024x768
window_scaled "$id" "$flat"

for size in 900x700 1366x768 700x600; do
  xdotool windowsize --sync "$id" ${size/x/ }
  [ "$(size_of "$id")" = "$size" ] || fail "window did not take the size $size"
  window_scaled "$id" "$flat"
done

# A whole multiple (here 1) is the bare pixels again, centred on black.
xdotool windowsize --sync "$id" 700 480
convert -size 700x480 xc:black "$flat" -geometry +30+0 -composite "$work/one.png"
window_shows "$id" "$work/one.png"

xdotool windowfocus --sync "$id"
xdotool type q
wait_exit "$app_pid"
[ "$exit_status" = 0 ] || fail "exit status $exit_status after q"
echo "window: 1024x768 on a 1366x768 desktop, the screen filling every size sharply"
