#!/usr/bin/env bash
# The viewer as a process on the headless screen: banner and exit status,
# the screen of a pass on 640x480 and 640x400, the echo of a typed line,
# quitting at the end prompt and at the end of the keys.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}/zelk
data=${ZELK_DATA_DIR:?}
need_fonts

# A dictionary of our own; the first run builds its index after a "y".
printf '%s\n' "猫 [ねこ] /cat/" "犬 [いぬ] /dog/" | iconv -f UTF-8 -t EUC-JP >"$work/words"

# run NAME KEYS [VAR=VALUE...]: one run with the keys as standard input
# (printf %b escapes); leaves $status and the files in $work/NAME.
run() {
  local name=$1 keys=$2
  shift 2
  mkdir -p "$work/$name/snap"
  set +e
  printf '%b' "$keys" | env "$@" ZELK_SCREEN=headless MURVRC="$data" \
    ZELK_TRACE="$work/$name/trace" ZELK_SNAPSHOT_DIR="$work/$name/snap" \
    "$bin" "$work/words" >"$work/$name/out" 2>"$work/$name/err"
  status=$?
  set -e
}
has() { grep -qxF -- "$2" "$work/$1/trace" || fail "$1: no trace line '$2'"; }
# in_order NAME LINE...: the lines appear in the trace in this order.
in_order() {
  local name=$1 at=0 n
  shift
  for line in "$@"; do
    n=$(awk -v want="$line" -v from="$at" 'NR > from && $0 == want { print NR; exit }' "$work/$name/trace")
    [ -n "$n" ] || fail "$name: '$line' missing or out of order"
    at=$n
  done
}
ends_with_quit() {  # the answer read last, then graphics closed
  [ "$(tail -n 1 "$work/$1/trace")" = closegraph ] || fail "$1: trace does not end with closegraph"
  [ "$(grep '^getch ' "$work/$1/trace" | tail -n 1)" = "getch $2" ] || fail "$1: last key not $2"
}
png_size() { file "$1" | grep -o '[0-9]* x [0-9]*'; }

# A search for "cat", then q at the end prompt.
run first 'ycat\rq'
[ "$status" -eq 0 ] || fail "first: exit status $status"
[ "$(sed -n 1p "$work/first/out")" = "" ] || fail "banner: no empty first line"
[ "$(sed -n 2p "$work/first/out")" = "       ZELK Version 1.4 (Simple Japanese/English Dictionary)" ] ||
  fail "banner: $(sed -n 2p "$work/first/out")"
[ -n "$(sed -n 3p "$work/first/out")" ] || fail "banner: no second line"
grep -qxF "Commandline request to use files $work/words and $work/words.zkx " "$work/first/out" ||
  fail "first: no command-line line"
[ -s "$work/words.zkx" ] || fail "first: the index was not built"
in_order first "initgraph 9 2" "getimage 0 0 7 7" "getimage 0 0 28 7" "getimage 0 0 619 16" \
  "setlinestyle 0 65535 3" "rectangle 0 0 637 477" \
  "outtextxy 54 5  Z E L K - Japanese/English Dictionary Display  Version 1.4" \
  "outtextxy 10 465 (A)" "outtextxy 40 465 Enter Search String: " \
  "outtextxy 220 465 c" "outtextxy 229 465 a" "outtextxy 238 465 t" "getch 13" \
  "putimage 4 459 620 17" "outtextxy 20 465 (Q)uit or (A)nother search: " "getch 113" closegraph
ends_with_quit first 113
[ "$(png_size "$work/first/snap/last.png")" = "640 x 480" ] || fail "first: last.png is not 640 x 480"
[ -e "$work/first/snap/0001.png" ] || fail "first: no snapshot before the first key"

# The 400-line screen, another search, then Q.
run att400 'dog\raxyz\rQ' ZGRAPHIC=AtT400
[ "$status" -eq 0 ] || fail "att400: exit status $status"
in_order att400 "initgraph 8 5" "rectangle 0 0 637 397" "outtextxy 10 385 (A)" \
  "outtextxy 40 385 Enter Search String: " "outtextxy 220 385 d" \
  "putimage 4 379 620 17" "outtextxy 20 385 (Q)uit or (A)nother search: " "getch 97" \
  "rectangle 0 0 637 397" "outtextxy 220 385 x" "getch 81" closegraph
ends_with_quit att400 81
[ "$(png_size "$work/att400/snap/last.png")" = "640 x 400" ] || fail "att400: last.png is not 640 x 400"
[ "$(png_size "$work/att400/snap/0001.png")" = "640 x 400" ] || fail "att400: 0001.png is not 640 x 400"

# Other values leave the detected screen.
run other 'q\rq' ZGRAPHIC=EGA
has other "initgraph 9 2"

# The end of the keys ends the program as closing the window does.
run eof 'ca'
[ "$status" -eq 0 ] || fail "eof: exit status $status"
[ "$(tail -n 1 "$work/eof/trace")" = closegraph ] || fail "eof: trace does not end with closegraph"
has eof "outtextxy 229 465 a"
! grep -qF '(A)nother search' "$work/eof/trace" || fail "eof: end prompt shown"
[ "$(png_size "$work/eof/snap/last.png")" = "640 x 480" ] || fail "eof: no last.png"

echo "driver session: all checks passed"
