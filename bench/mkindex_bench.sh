#!/usr/bin/env bash
# mkindex_bench.sh [BUILD_DIR]: zelk-mkindex on the whole EDICT, its time and
# peak memory, against GNU sort (LC_ALL=C, one thread) of the same words in
# the same run. Goal: faster than that sort, with a peak of at most the
# dictionary + the index table + 1 MB. Prints figures; it is not a test.
set -euo pipefail
build=${1:-build}
edict=${ZELK_EDICT:-/usr/share/edict/edict}
tool=$build/zelk-mkindex
[ -x "$tool" ] || { echo "mkindex_bench: build $tool first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "mkindex_bench: /usr/bin/time is missing (package time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$edict" "$work/edict"

# measure LABEL COMMAND...: prints seconds and peak kB of the command.
measure() {
  local label=$1; shift
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null
  read -r seconds kb <"$work/time"
  printf '%-34s %6.2f s  %8d kB peak\n' "$label" "$seconds" "$kb"
  eval "${label%% *}_kb=$kb; ${label%% *}_s=$seconds"
}

# The words the index holds, each as its 20-byte key from its first byte to
# the end of the line, cut like the build's (the same rules: word bytes are
# letters and bytes of 0x80 up; one- and two-letter Latin words and the
# stop words are left out; a last word with nothing after it is not counted).
LC_ALL=C awk -v stops="the it an and to conj int pron pref suf syn ant from vi vt adv adj by of hon hum pol pl be jap japanese id" '
  BEGIN { n = split(stops, s, " "); for (i = 1; i <= n; i++) stop[s[i]] = 1 }
  { line = $0
    while (match(line, /[A-Za-z\200-\377]+/)) {
      w = substr(line, RSTART, RLENGTH); rest = substr(line, RSTART)
      line = substr(line, RSTART + RLENGTH)
      if (w ~ /^[A-Za-z]/ && (length(w) <= 2 || tolower(w) in stop)) continue
      print substr(rest, 1, 20)
    } }' "$work/edict" >"$work/words"
echo "EDICT: $(stat -c %s "$work/edict") bytes, $(wc -l <"$work/words") words to sort"

printf 'x [y] /a word/\n' >"$work/tiny"
measure "baseline (zelk-mkindex, one line)" "$tool" "$work/tiny"
measure "mkindex (zelk-mkindex, whole EDICT)" "$tool" "$work/edict" --slots 2000000
measure "sort (GNU sort, LC_ALL=C, 1 thread)" env LC_ALL=C sort --parallel=1 -S 50% -o "$work/sorted" "$work/words"

entries=$(( $(stat -c %s "$work/edict.zkx") / 4 - 1 ))
dict_kb=$(( $(stat -c %s "$work/edict") / 1024 ))
table_kb=$(( 2000000 * 4 / 1024 ))
echo "index entries: $entries; goal: time under sort's, peak under $dict_kb + $table_kb + 1024 kB" \
     "= $(( dict_kb + table_kb + 1024 )) kB"
awk -v a="$mkindex_s" -v b="$sort_s" 'BEGIN { printf "time: %s (%.2f of sort'"'"'s)\n", (a < b ? "met" : "missed"), a / b }'
# The program itself (code, libraries, stack) before any data: the goal is
# about the data the build holds.
over=$(( mkindex_kb - baseline_kb - dict_kb - table_kb - 1024 ))
echo "peak above the one-line run's $baseline_kb kB: $(( mkindex_kb - baseline_kb )) kB"
[ "$over" -le 0 ] && echo "memory: met ($(( -over )) kB to spare)" || echo "memory: missed by $over kB"
