#!/usr/bin/env bash
# zelk-find --components on the whole KANJIDIC: the kanji that contain all
# the components, by stroke count; a stand-in spelling; --strokes; nothing
# found (status 1); refusals (status 2, one line, nothing printed).
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}/zelk-find
kd=${ZELK_DATA_DIR:?}/kanjidic
[ -e "$kd" ] || fail "$kd is missing (package kanjidic, scripts/prepare-data)"
run() { capture "$bin" -d "$kd" "$@"; }

# COMPONENTS|STROKES|KANJI: KANJI is among what is found ('-' for no --strokes).
while IFS='|' read -r components strokes kanji; do
  args=(--components $components)
  [ "$strokes" = - ] || args+=(--strokes "$strokes")
  run "${args[@]}"
  expect 0 "${args[*]}"
  cut -d' ' -f1 "$work/out" | grep -qx "$kanji" || fail "${args[*]}: no $kanji in $(cut -d' ' -f1 "$work/out" | tr '\n' ' ')"
done <<'CASES'
犭 田|-|猫
犯 田|-|猫
犭田|11|猫
氵 母|-|海
汁 母|9|海
木|4|木
CASES

# One line a kanji: kanji, strokes, readings, first meanings; in stroke order.
run --components 犭 田 --strokes 11
expect 0 "犭 田 --strokes 11"
[ "$(cat "$work/out")" = "猫  11  ビョウ  ねこ  cat" ] || fail "犭 田 --strokes 11: $(cat "$work/out")"
run --components 氵
awk '{ if ($2 < last) exit 1; last = $2 }' "$work/out" || fail "氵: not in stroke order"
run --tsv --components 木 --strokes 4-4
expect 0 "--tsv"
[ "$(head -1 "$work/out")" = $'木\t4\tボク モク\tき こ-\ttree; wood' ] || fail "--tsv: $(head -1 "$work/out")"
run -c --components 犭 田
[ "$(cat "$work/out")" -ge 3 ] || fail "-c: $(cat "$work/out")"

# Components no kanji shares: nothing, status 1.
run --components 鼻 魚
expect 1 "鼻 魚"
[ ! -s "$work/out" ] && [ ! -s "$work/err" ] || fail "鼻 魚 printed something"

# Refusals: one line on standard error, status 2.
many=$(printf '口%.0s' $(seq 10000))
while IFS='|' read -r what message; do
  eval "run $what"
  expect 2 "$what"
  [ ! -s "$work/out" ] || fail "$what printed: $(head -c 200 "$work/out")"
  [ "$(wc -l <"$work/err")" -eq 1 ] && grep -qF -- "$message" "$work/err" || fail "$what: $(head -c 300 "$work/err")"
done <<'CASES'
--components 犭 猫|'猫' is not a component
--components "$many"|at most 32 components, not 10000
--components 犭 --strokes 0|strokes take a count or a range
--components 犭 --strokes 12-3|strokes take a count or a range
--components 犭 --strokes|--strokes needs a value
--components|--components needs a component or --strokes
--components -K 犭|do not go together
--components $'\xff'|not valid UTF-8
CASES

# -K shows the components of a kanji.
run -K 猫
expect 0 "-K 猫"
grep -qx '  components 犭 艹 田' "$work/out" || fail "-K 猫: $(cat "$work/out")"
