#!/usr/bin/env bash
# The viewer itself in a window under a virtual X display: the console's
# index question is answered "y" on standard input, then real X key events
# search in modes (A) and (H) and by typed Japanese text, amid which the
# input method also sends text with no form the search line can take (an
# emoji, a letter of JIS X 0212 only, half-width kana): the viewer drops it
# and goes on. The keys the
# viewer reads and the picture it shows must be those of the headless
# screen fed the same bytes; "q" and closing the window both end it with
# status 0 and graphics closed.
set -euo pipefail
work=$(mktemp -d)
source "$(dirname "$0")/window_display.bash"
bin=$ZELK_BINARY_DIR/zelk
data=${ZELK_DATA_DIR:?}
for f in k16jis1.fnt k16jis2.fnt; do
  [ -s "$data/$f" ] || fail "$data/$f is missing"
done

# A small dictionary of our own; the fonts are the quick-start ones.
words() { printf '%s\n' "猫 [ねこ] /cat/" "犬 [いぬ] /dog/" "猫舌 [ねこじた] /cat's tongue/" |
  iconv -f UTF-8 -t EUC-JP >"$1"; }
mkdir -p "$work/h" "$work/w"
words "$work/h/words"
words "$work/w/words"
printf 'kanjipath %s\n' "$data" >"$work/murv.rc"

# Enter, "a" for another search, F3 to (H), romaji, Enter, "a", F3 twice
# back to (A), the Japanese text, Backspace, Enter: the viewer then waits at
# the end prompt. The typed ねこ is echoed as two glyphs, and Backspace takes
# こ away whole: the window shows both as the headless pictures do.
typed='cat\ra\0\x3dneko\ra\0\x3d\0\x3d\xa4\xcd\xa4\xb3'
bytes="$typed"'\x08\r'
send_typed() {
  xdotool type --delay 10 'cat'
  xdotool key --delay 10 Return a F3
  xdotool type --delay 10 'neko'
  xdotool key --delay 10 Return a F3 F3
  xdotool type --delay 10 'ね😀éｱこ'
}
count=$(printf "y$bytes" | wc -c)

{ printf 'y'; printf "$bytes"; } >"$work/keys"
status=0
env -C "$work/h" MURVRC="$work" ZELK_SCREEN=headless ZELK_SNAPSHOT_DIR="$work/h/shots" \
  ZELK_TRACE="$work/h/trace" "$bin" words <"$work/keys" >"$work/h/out" 2>"$work/h/err" || status=$?
[ "$status" = 0 ] || fail "headless: exit status $status: $(cat "$work/h/err")"
[ -s "$work/h/words.zkx" ] || fail "headless: no index was built"
[ "$(grep -c '^getch' "$work/h/trace")" = "$count" ] || fail "headless: not every key was read"
[ "$(identify -format %k "$work/h/shots/last.png")" -gt 2 ] ||
  fail "headless: the last picture shows no glyphs in grey"

start_display 800x600
map_text 'ね😀éｱこ'
start_app zelk env -C "$work/w" MURVRC="$work" ZELK_TRACE="$work/w/trace" "$bin" words
id=$(window_of "$app_pid")
grep -q 'Create one? (y/n)' "$work/zelk.out" || fail "the index question was not asked: $(cat "$work/zelk.out")"
[ -s "$work/w/words.zkx" ] || fail "the console's y did not build the index"
send_typed
# The picture before each key read: the one before Backspace shows ねこ
# typed, the one before Enter ね alone.
typed_count=$(printf "y$typed" | wc -c)
wait_for "$work/w/trace" '^getch' "$typed_count"
window_shows "$id" "$work/h/shots/$(printf '%04d' "$((typed_count))").png"
xdotool key BackSpace
wait_for "$work/w/trace" '^getch' "$((typed_count + 1))"
window_shows "$id" "$work/h/shots/$(printf '%04d' "$((typed_count + 1))").png"
xdotool key Return
wait_for "$work/w/trace" '^getch' "$count"
diff <(grep '^getch' "$work/w/trace") <(grep '^getch' "$work/h/trace") >&2 || fail "the keys read differ"
diff "$work/w/trace" <(sed '$d' "$work/h/trace") >&2 || fail "the screen calls differ"
window_shows "$id" "$work/h/shots/last.png"
xdotool type q
wait_exit "$app_pid"
[ "$exit_status" = 0 ] || fail "exit status $exit_status after q"
[ "$(tail -n 2 "$work/w/trace" | tr '\n' ' ')" = "getch 113 closegraph " ] || fail "q did not close graphics"
diff "$work/zelk.out" "$work/h/out" >&2 || fail "console output differs from the headless run"

# Closing the window at the first prompt (the index is there now: no question).
start_app closing env -C "$work/w" MURVRC="$work" ZELK_TRACE="$work/w/trace2" "$bin" words
id=$(window_of "$app_pid")
wait_for "$work/w/trace2" 'Enter Search String' 1
"$close_window" "$id"
wait_exit "$app_pid"
[ "$exit_status" = 0 ] || fail "exit status $exit_status after closing the window"
[ "$(tail -n 1 "$work/w/trace2")" = closegraph ] || fail "closing the window did not close graphics"
grep -q '^getch' "$work/w/trace2" && fail "a key was read from a closed window"
echo "viewer in a window: keys, screen calls and picture as headless; q and closing end it"
