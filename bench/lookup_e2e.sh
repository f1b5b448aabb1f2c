#!/usr/bin/env bash
# Times a search end to end on the whole EDICT: from the start of the viewer
# (headless, index file already there) to its first page of results, for an
# English word and for a two-kanji key typed as EUC-JP bytes, each against
# "grep -a -i" of the same bytes over the same file.
#
#   bench/lookup_e2e.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default build-bench) is configured with an index table large
# enough for EDICT when it has no viewer yet. Prints the median and the
# fastest of RUNS runs (default 15), in milliseconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${2:-15}
edict=${ZELK_EDICT:-/usr/share/edict/edict}

if [ ! -x "$build/zelk" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZELK_INDEX_SLOTS=2000000 \
    -DZELK_TESTS=OFF >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
  cmake --build "$build" -j "$(nproc)" --target zelk zelk-mkdict zelk-mkfont >"$build.build.log" 2>&1 \
    || { tail -30 "$build.build.log"; exit 1; }
fi
[ -s "$build/data/k16jis1.fnt" ] || bash "$root/scripts/prepare-data" "$build" "$build/data" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$(readlink -f "$edict")" "$work/mirdo"
cp "$build/data/k16jis1.fnt" "$build/data/k16jis2.fnt" "$work/"
printf 'kanjipath %s\n' "$work" >"$work/murv.rc"
export MURVRC="$work" ZELK_SCREEN=headless
unset ZELK_TRACE ZELK_SNAPSHOT_DIR

# The first start builds the index ("y"); the end of the keys then ends it.
start=$(date +%s%N)
printf 'y' | "$build/zelk" >"$work/build.out" 2>&1 || true
end=$(date +%s%N)
grep -q "Index entries" "$work/build.out" || { cat "$work/build.out"; exit 1; }
echo "index build: $(( (end - start) / 1000000 )) ms, $(stat -c %s "$work/mirdo.zkx") bytes," \
  "$(grep -o 'Index entries: [0-9]*' "$work/build.out")"

# time_ms LABEL COMMAND...: runs COMMAND RUNS times, prints median and fastest.
time_ms() {
  local label=$1; shift
  local times=()
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    "$@"
    t1=$(date +%s%N)
    times+=($(( (t1 - t0) / 100000 )))
  done
  local sorted
  sorted=($(printf '%s\n' "${times[@]}" | sort -n))
  printf '%-34s median %5s ms   fastest %5s ms\n' "$label" \
    "$(awk -v t="${sorted[$(( runs / 2 ))]}" 'BEGIN { printf "%.1f", t / 10 }')" \
    "$(awk -v t="${sorted[0]}" 'BEGIN { printf "%.1f", t / 10 }')"
}

# The viewer: the key, Enter, and "q" at the first paging prompt.
viewer() {  # viewer KEY_BYTES
  printf '%s\rq' "$1" | "$build/zelk" >/dev/null 2>&1
}
# grep writes to a file: with its output on /dev/null it would stop at the
# first match. -a in every locale: EUC-JP bytes are not valid UTF-8, and
# without it grep prints only "binary file matches" instead of the lines.
grep_all() {  # grep_all LOCALE BYTES
  LC_ALL=$1 grep -a -i -- "$2" "$edict" >"$work/grep.out" || true
}

kanji=$(printf '\xC6\xFC\xCB\xDC')  # 日本 in EUC-JP
for key in cat "$kanji"; do
  label=$([ "$key" = cat ] && echo '"cat"' || echo 'two kanji (nihon)')
  printf 'page full at the first prompt: '
  printf '%s\rq' "$key" | ZELK_TRACE="$work/trace" "$build/zelk" >/dev/null 2>&1 || true
  grep -c '^outtextxy 20 465 (Q)uit or (M)ore' "$work/trace" || true
  time_ms "zelk, $label, first page" viewer "$key"
  time_ms "grep -a -i $label (C locale)" grep_all C "$key"
  time_ms "grep -a -i $label (C.UTF-8 locale)" grep_all C.UTF-8 "$key"
done
