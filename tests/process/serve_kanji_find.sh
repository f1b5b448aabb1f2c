#!/usr/bin/env bash
# zelk-serve's kanji finders over loopback, with the whole KANJIDIC: a
# start without the handwriting model says so and serves the rest; hostile
# queries (a component that is none, 10,000 components, a million points,
# NaN) are refused with a status and the server goes on answering; with
# the model, a drawing of 十 is recognised.
set -euo pipefail
source "$(dirname "$0")/serve_lib.bash"
make_words
kd=${ZELK_DATA_DIR:?}/kanjidic
[ -e "$kd" ] || fail "$kd is missing (package kanjidic, scripts/prepare-data)"

expect() {  # expect STATUS WHAT URL
  local got
  got=$(curl -s -o "$work/body" -w '%{http_code}' "$3")
  [ "$got" = "$1" ] || fail "$2: status $got, not $1: $(head -c 300 "$work/body")"
}
enc() { /usr/bin/python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$1"; }

# Without the model: one line at the start, the page's API says why, a
# drawing is 503; the components work.
start_server -d "$work/words" --kanjidic "$kd" --handwriting-model "$work/none.model" --port 0
grep -q "^zelk-serve: no handwriting model ($work/none.model: No such file or directory; install tegaki-zinnia-japanese): the drawing pad is off\$" \
  "$work/server.err" || fail "no word of the missing model at the start: $(cat "$work/server.err")"
expect 200 "handwriting without a model" "${url}api/handwriting"
grep -q '"model":false' "$work/body" && grep -q 'no handwriting model' "$work/body" || fail "no model: $(cat "$work/body")"
expect 503 "a drawing without a model" "${url}api/handwriting?s=1,1,2,2"
expect 200 "犭 田" "${url}api/components?c=$(enc 犭田)&strokes=11"
grep -q '"kanji":"猫"' "$work/body" || fail "犭 田: $(cat "$work/body")"
stop_server

start_server -d "$work/words" --kanjidic "$kd" --port 0
[ ! -s "$work/server.err" ] || fail "a start with the model said: $(cat "$work/server.err")"
expect 200 "a drawing of 十" "${url}api/handwriting?w=100&h=100&s=10,45,90,45;50,10,50,90"
grep -q '^{"candidates":\[{"c":"十"' "$work/body" || fail "十: $(cat "$work/body")"

# Hostile queries: each refused, none ends the server.
many=$(printf '口%.0s' $(seq 10000))
million=$(printf "1,1,%.0s" $(seq 20000))1,1
strokes=$(printf '1,1;%.0s' $(seq 64))1,1
expect 400 "a component that is none" "${url}api/components?c=$(enc 犭猫)"
grep -q "'猫' is not a component" "$work/body" || fail "not a component: $(cat "$work/body")"
expect 414 "10,000 components" "${url}api/components?c=$(enc "$many")"
expect 400 "40 components" "${url}api/components?c=$(enc "$(printf '口%.0s' $(seq 40))")"
expect 414 "twenty thousand points" "${url}api/handwriting?s=$million"
expect 400 "65 strokes" "${url}api/handwriting?s=$strokes"
grep -q 'at most 64 strokes' "$work/body" || fail "65 strokes: $(cat "$work/body")"
for s in nan,1 1,NaN 1,inf -1,1 '1,1;;2,2' 1e9,1; do
  expect 400 "strokes $s" "${url}api/handwriting?s=$(enc "$s")"
done
expect 200 "still serving" "${url}api/components?c=$(enc 氵母)"
grep -q '"kanji":"海"' "$work/body" || fail "氵 母 after the hostile ones: $(cat "$work/body")"
stop_server
