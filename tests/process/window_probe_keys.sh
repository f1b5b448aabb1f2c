#!/usr/bin/env bash
# The window screen under a virtual X display, through the probe program:
# real X key events become the getch bytes of the keyboard table, typed
# Japanese text arrives as EUC-JP, the window shows exactly the pixels of
# the headless snapshot of the same bytes (also on the 400-line screen),
# and closing the window ends the program as quitting does.
set -euo pipefail
work=$(mktemp -d)
source "$(dirname "$0")/window_display.bash"

start_display 800x600
map_text 'ねこ😀'

# The X keys to send, and the bytes they must give.
send_keys() {
  # A first key, waited for: by then the window has taken the focus, where
  # SDL reads the keyboard's state afresh. Keys sent earlier could be read
  # late, with the Ctrl of a key sent after them held (seen on a loaded
  # machine: ctrl+c before the c of 'cat').
  xdotool type --delay 10 'x'
  wait_for "$work/window.out" '^key' 1
  xdotool type --delay 10 'cat'
  xdotool key --delay 10 F1 F3 F10 Up Down Left Right Home End Prior Next Insert Delete
  xdotool key --delay 10 KP_Up KP_Delete ctrl+c ctrl+a ctrl+z Return BackSpace Escape Tab KP_Enter
  xdotool type --delay 10 'ねこ'
  xdotool type --delay 10 '😀A~\'
}
bytes='xcat\0\x3b\0\x3d\0\x44\0\x48\0\x50\0\x4b\0\x4d\0\x47\0\x4f\0\x49\0\x51\0\x52\0\x53'
bytes+='\0\x48\0\x53\x03\x01\x1a\r\x08\x1b\t\r\xa4\xcd\xa4\xb3A~\\'
expected_keys=$(printf "$bytes" | od -An -v -tu1 | tr -s ' \n' '\n\n' | sed '/^$/d;s/^/key /')
count=$(echo "$expected_keys" | wc -l)

# The headless screen reads the same bytes after the console's "y".
mkdir -p "$work/headless"
{ printf 'y'; printf "$bytes"; } |
  ZELK_SCREEN=headless ZELK_SNAPSHOT_DIR="$work/headless" "$probe" >"$work/headless.out"
[ "$(grep '^key' "$work/headless.out")" = "$expected_keys" ] || fail "headless keys differ"
[ "$(identify -format %k "$work/headless/last.png")" = 16 ] ||
  fail "the headless picture does not show the 16 colours"

start_app window "$probe"
id=$(window_of "$app_pid")
[ "$(size_of "$id")" = 640x480 ] || fail "window size $(size_of "$id"), want 640x480 on an 800x600 desktop"
grep -qx 'console 121' "$work/window.out" || fail "the console key was not read from standard input"
grep -qx 'detect 9 2' "$work/window.out" || fail "detection: $(cat "$work/window.out")"
send_keys
wait_for "$work/window.out" '^key' "$count"
diff <(grep '^key' "$work/window.out") <(echo "$expected_keys") >&2 || fail "window keys differ"
window_shows "$id" "$work/headless/last.png"

# Closing the window: getch throws, the probe closes graphics and ends.
"$close_window" "$id"
wait_exit "$app_pid"
[ "$exit_status" = 0 ] || fail "exit status $exit_status after closing the window"
[ "$(tail -n 2 "$work/window.out" | tr '\n' ' ')" = "closed end " ] || fail "closing: $(tail -n 2 "$work/window.out")"

# The 400-line screen.
mkdir -p "$work/headless400"
printf 'yhi' | ZELK_SCREEN=headless ZELK_SNAPSHOT_DIR="$work/headless400" "$probe" att400 >/dev/null
start_app window400 "$probe" att400
id=$(window_of "$app_pid")
# The probe may print its screen's size only after the window is mapped.
wait_for "$work/window400.out" '^screen 639 399$' 1
[ "$(size_of "$id")" = 640x400 ] || fail "window size $(size_of "$id"), want 640x400"
xdotool type --delay 10 'hi'
wait_for "$work/window400.out" '^key' 2
window_shows "$id" "$work/headless400/last.png"
xdotool type 'q'
wait_exit "$app_pid"
[ "$exit_status" = 0 ] || fail "exit status $exit_status after q"
[ "$(tail -n 1 "$work/window400.out")" = end ] || fail "q did not end the probe"
echo "window probe: keys, pictures and closing as on the headless screen"
