#!/usr/bin/env bash
# mkindex_memory.sh [BUILD_DIR] [RUNS]: zelk-mkindex's peak memory and time
# on the whole EDICT once, twice and four times over (each copy's lines
# begin with their own mark, so every headword is distinct), on 8 cores
# where the machine has them. Goal: a peak under 4 times the dictionary's
# size at each size. With ZELK_MKINDEX_BEFORE naming another build of the
# tool, both are run interleaved on the same files and the ratios printed.
# Prints figures; it is not a test.
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
build=${1:-$root/build}
runs=${2:-5}
tool=$build/zelk-mkindex
before=${ZELK_MKINDEX_BEFORE:-}
bench_need mkindex_memory "$tool" ${before:+"$before"}
[ -x /usr/bin/time ] || { echo "mkindex_memory: /usr/bin/time is missing (package time)" >&2; exit 1; }
bench_work
pin=()
if [ "$(nproc)" -ge 8 ] && command -v taskset >/dev/null; then pin=(taskset -c 0-7); fi

# run TOOL DICT SLOTS: appends "seconds user_seconds peak_kB" to $work/times.
run() {
  /usr/bin/time -f '%e %U %M' -a -o "$work/times" "${pin[@]}" "$1" "$2" --slots "$3" >/dev/null 2>&1 ||
    { echo "mkindex_memory: $1 $2 failed" >&2; exit 1; }
}

# median FILE COLUMN
median() { awk -v c="$2" '{print $c}' "$1" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
most() { awk -v c="$2" '$c>m {m=$c} END {print m}' "$1"; }

printf '%-6s %10s %9s %9s %10s %7s %s\n' size dict_kB wall_s user_s peak_kB ratio goal
for n in 1 2 4; do
  dict=$work/edict$n
  : >"$dict"
  for c in $(seq 1 "$n"); do LC_ALL=C sed "s/^/Q$c/" "$edict" >>"$dict"; done
  touch -d '-1 hour' "$dict"  # nothing to wait for before it is read
  slots=$((2000000 * n))
  for tool_name in now ${before:+before}; do
    mkdir -p "$work/$tool_name"
    cp -p "$dict" "$work/$tool_name/dict"
  done
  : >"$work/times"
  : >"$work/times.before"
  for _ in $(seq 1 "$runs"); do
    run "$tool" "$work/now/dict" "$slots"
    if [ -n "$before" ]; then
      mv "$work/times" "$work/times.now"
      cp "$work/times.before" "$work/times"
      run "$before" "$work/before/dict" "$slots"
      mv "$work/times" "$work/times.before"
      mv "$work/times.now" "$work/times"
    fi
  done
  dict_kb=$(( $(stat -c %s "$dict") / 1024 ))
  peak=$(most "$work/times" 3)
  ratio=$(awk -v p="$peak" -v d="$dict_kb" 'BEGIN {printf "%.2f", p / d}')
  goal=$(awk -v r="$ratio" 'BEGIN {print (r < 4 ? "met" : "missed")}')
  printf 'x%-5s %10d %9s %9s %10d %6sx %s\n' "$n" "$dict_kb" "$(median "$work/times" 1)" \
    "$(median "$work/times" 2)" "$peak" "$ratio" "$goal"
  if [ -n "$before" ]; then
    bpeak=$(most "$work/times.before" 3)
    printf '  before %18s %9s %10d %6sx; time now/before %s, peak now/before %s\n' \
      "$(median "$work/times.before" 1)" "$(median "$work/times.before" 2)" "$bpeak" \
      "$(awk -v p="$bpeak" -v d="$dict_kb" 'BEGIN {printf "%.2f", p / d}')" \
      "$(awk -v a="$(median "$work/times" 1)" -v b="$(median "$work/times.before" 1)" 'BEGIN {printf "%.2f", a / b}')" \
      "$(awk -v a="$peak" -v b="$bpeak" 'BEGIN {printf "%.2f", a / b}')"
    cmp -s "$work/now/dict.zkq" "$work/before/dict.zkq" && echo "  learner indexes byte-identical" ||
      echo "  learner indexes DIFFER"
  fi
  rm -rf "$work/now" "$work/before" "$dict"
done
